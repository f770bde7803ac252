// The libmpv core of the video device: options, loading, properties and
// software rendering into a QImage.
#include "platform/devices/avivideo_mpv.h"

#include "platform/host_names.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <clocale>

namespace gb {

QString mpvErrorText(int code) { return libraryText(QString::fromUtf8(mpv_error_string(code))); }

namespace {

// Options set before the core starts. Everything that could make the core
// read the user's mpv setup, grab keys or open windows of its own is off.
constexpr const char* kOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"terminal", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"audio-display", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"hwdec", "no"},
    {"vo", "libmpv"},
    // The null output keeps real time where no sound device answers;
    // without it a clip would end at once on such a machine.
    {"ao", "pulse,alsa,null"},
    {"audio-client-name", "glimmerbox"},
    {"keep-open", "yes"},
    {"pause", "yes"},
    // Frames are announced when they are due, not ahead of time, since the
    // renderer never waits for a frame's display time.
    {"video-timing-offset", "0"},
    {"idle", "yes"},
};

} // namespace

void makeOpaque(QImage& frame) {
    // 0xffRRGGBB in the machine's byte order: the pad byte is the top one.
    // Rows of 32-bit pixels follow each other without gaps, so the frame is
    // one run of pixels; blocks of a fixed length let the compiler set
    // several at once.
    constexpr qsizetype kBlock = 16;
    auto* pixels = reinterpret_cast<quint32*>(frame.bits());
    const qsizetype count = frame.sizeInBytes() / qsizetype(sizeof(quint32));
    qsizetype i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (qsizetype k = 0; k < kBlock; ++k)
            pixels[i + k] |= 0xff000000u;
    for (; i < count; ++i)
        pixels[i] |= 0xff000000u;
}

FrameRenderer::FrameRenderer(mpv_render_context* context) : context_(context) {}

void FrameRenderer::attach() {
    std::lock_guard lock(mutex_);
    if (!stopped_)
        mpv_render_context_set_update_callback(context_, &FrameRenderer::onUpdate, this);
}

void FrameRenderer::shutDown() {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    stopped_ = true;
}

std::vector<qint64> FrameRenderer::recentDrawTimesNs() {
    std::lock_guard lock(mutex_);
    return drawTimesNs_;
}

void FrameRenderer::setTargetSize(QSize size) {
    {
        std::lock_guard lock(mutex_);
        size_ = size;
    }
    QMetaObject::invokeMethod(this, [this] { draw(true); }, Qt::QueuedConnection);
}

void FrameRenderer::onUpdate(void* self) {
    auto* renderer = static_cast<FrameRenderer*>(self);
    if (!renderer->queued_.exchange(true))
        QMetaObject::invokeMethod(
            renderer, [renderer] { renderer->draw(false); }, Qt::QueuedConnection);
}

void FrameRenderer::draw(bool force) {
    if (!force)
        queued_ = false;
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        const bool due = mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME;
        framesSeen_ = framesSeen_ || due;
        // A forced draw before the first frame would only give black.
        if (!due && !(force && framesSeen_))
            return;
        // Never wait for a frame's display time: frames are announced when
        // they are due ("video-timing-offset" 0).
        int block = 0;
        if (size_.isEmpty()) {
            if (due) {
                int skip = 1;
                mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                             {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                             {MPV_RENDER_PARAM_INVALID, nullptr}};
                mpv_render_context_render(context_, params);
            }
            return;
        }
        QElapsedTimer clock;
        clock.start();
        picture = QImage(size_, QImage::Format_RGB32);
        int size[2] = {size_.width(), size_.height()};
        // QImage::Format_RGB32 is 0xffRRGGBB per pixel, whatever the byte
        // order; libmpv writes the colour bytes and leaves the pad byte as
        // it likes, so it is set afterwards.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        char format[] = "bgr0";
#else
        char format[] = "0rgb";
#endif
        size_t stride = size_t(picture.bytesPerLine());
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, picture.bits()},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(context_, params) < 0)
            return;
        makeOpaque(picture);
        if (drawTimesNs_.size() >= 256)
            drawTimesNs_.erase(drawTimesNs_.begin(), drawTimesNs_.begin() + 128);
        drawTimesNs_.push_back(clock.nsecsElapsed());
    }
    emit frameReady(picture);
}

Expected<std::unique_ptr<MpvCore>> MpvCore::create() {
    // libmpv refuses to start unless numbers are formatted the C way; the
    // program formats its own numbers through QLocale, so this costs nothing.
    std::setlocale(LC_NUMERIC, "C");
    std::unique_ptr<MpvCore> core(new MpvCore());
    core->handle_ = mpv_create();
    if (!core->handle_)
        return Expected<std::unique_ptr<MpvCore>>::failure(
            QStringLiteral("The video player could not be started."));
    for (const auto& opt : kOptions) {
        const int rc = mpv_set_option_string(core->handle_, opt[0], opt[1]);
        if (rc < 0)
            return Expected<std::unique_ptr<MpvCore>>::failure(
                QStringLiteral("The video player refused the option %1: %2")
                    .arg(QString::fromLatin1(opt[0]), mpvErrorText(rc)));
    }
    mpv_request_log_messages(core->handle_, "error");
    if (const int rc = mpv_initialize(core->handle_); rc < 0)
        return Expected<std::unique_ptr<MpvCore>>::failure(
            QStringLiteral("The video player could not be started: %1").arg(mpvErrorText(rc)));

    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int rc = mpv_render_context_create(&core->render_, core->handle_, params); rc < 0) {
        core->render_ = nullptr;
        return Expected<std::unique_ptr<MpvCore>>::failure(
            QStringLiteral("The video output could not be started: %1").arg(mpvErrorText(rc)));
    }
    core->renderer_ = new FrameRenderer(core->render_);
    core->renderer_->moveToThread(&core->renderThread_);
    core->renderThread_.setObjectName(QStringLiteral("video frames"));
    core->renderThread_.start();
    core->renderer_->attach();
    mpv_observe_property(core->handle_, 0, "eof-reached", MPV_FORMAT_FLAG);
    return Expected<std::unique_ptr<MpvCore>>(std::move(core));
}

MpvCore::~MpvCore() {
    // Callbacks first: once these calls return, libmpv's threads no longer
    // reach the renderer or the owner. The render context must go before
    // the core.
    if (renderer_) {
        renderer_->shutDown();
        renderThread_.quit();
        renderThread_.wait();
        delete renderer_;
    }
    if (render_)
        mpv_render_context_free(render_);
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_terminate_destroy(handle_);
    }
}

void MpvCore::setEventCallback(Callback events, void* context) {
    mpv_set_wakeup_callback(handle_, events, events ? context : nullptr);
}

Status MpvCore::load(const std::filesystem::path& hostPath) {
    // libmpv opens a file name as the bytes it is given, UTF-8 or not.
    const std::string path = hostPathBytes(hostPath);
    const char* args[] = {"loadfile", path.c_str(), "replace", nullptr};
    if (const int rc = mpv_command(handle_, args); rc < 0)
        return Status::failure(mpvErrorText(rc));
    return Status::success();
}

mpv_event* MpvCore::nextEvent(double timeoutSeconds) {
    return mpv_wait_event(handle_, timeoutSeconds);
}

Status MpvCore::setPaused(bool paused) {
    int flag = paused ? 1 : 0;
    if (const int rc = mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &flag); rc < 0)
        return Status::failure(mpvErrorText(rc));
    return Status::success();
}

Status MpvCore::seekTo(double seconds) {
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    if (const int rc = mpv_command(handle_, args); rc < 0)
        return Status::failure(mpvErrorText(rc));
    return Status::success();
}

std::optional<double> MpvCore::doubleProperty(const char* name) const {
    double value = 0;
    if (mpv_get_property(handle_, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> MpvCore::intProperty(const char* name) const {
    int64_t value = 0;
    if (mpv_get_property(handle_, name, MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return qint64(value);
}

void MpvCore::noteLogMessage(const mpv_event* event) {
    const auto* msg = static_cast<const mpv_event_log_message*>(event->data);
    if (msg && msg->log_level <= MPV_LOG_LEVEL_ERROR)
        lastError_ = QString::fromUtf8(msg->text).trimmed();
}

} // namespace gb
