// The avivideo device: libmpv plays the clip; its frames are drawn in
// software on a drawing thread and handed to the video window through the
// Qt event loop. libmpv's notifications arrive on its own threads and only
// queue calls into the event loop.
#include "platform/devices/avivideo_device.h"

#include "platform/devices/avivideo_mpv.h"
#include "platform/devices/video_window.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/host_names.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mpv/client.h>

namespace gb {

namespace {

namespace fs = std::filesystem;

// Opening never keeps the window busy longer than this, whatever the file.
constexpr int kOpenTimeoutMs = 10000;
constexpr int kSeekTimeoutMs = 3000;
// libmpv gives a sound track without samples a duration of a millisecond; a
// single sample already lasts a few.
constexpr double kNoSoundSeconds = 0.002;

// The window's title: the file's name, a byte that is not UTF-8 shown as '?'.
QString fileNameOf(const QString& windowsPath) {
    const qsizetype cut = std::max(windowsPath.lastIndexOf(QLatin1Char('\\')),
                                   windowsPath.lastIndexOf(QLatin1Char('/')));
    return readableName(windowsPath.mid(cut + 1));
}

// Checks that the host file can be handed to libmpv at all, with a reason a
// user understands when it cannot.
Status checkReadable(const fs::path& host) {
    std::error_code ec;
    const fs::file_status st = fs::status(host, ec);
    if (ec || !fs::exists(st))
        return Status::failure(QStringLiteral("The file does not exist."));
    if (fs::is_directory(st))
        return Status::failure(QStringLiteral("It is a folder, not a video clip."));
    if (const std::optional<QString> kind = specialFileKind(host))
        return Status::failure(QStringLiteral("It is %1, not a video clip.").arg(*kind));
    const Expected<std::unique_ptr<QFile>> file = openHostFile(host);
    if (!file)
        return Status::failure(QStringLiteral("The file cannot be read: %1").arg(file.reason()));
    if (file.value()->size() == 0)
        return Status::failure(QStringLiteral("The file is empty."));
    return Status::success();
}

QString endReason(const mpv_event* event, const MpvCore& core) {
    const auto* end = static_cast<const mpv_event_end_file*>(event->data);
    // A file of other tracks only (subtitles, data) has nothing to show.
    if (end && end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_NOTHING_TO_PLAY)
        return QStringLiteral("The file holds neither picture nor sound.");
    QString reason = QStringLiteral("The file is not a video clip that can be played");
    if (end && end->reason == MPV_END_FILE_REASON_ERROR)
        reason += QStringLiteral(" (%1)").arg(mpvErrorText(end->error));
    reason += QLatin1Char('.');
    if (!core.lastErrorMessage().isEmpty())
        reason += QLatin1Char(' ') + core.lastErrorMessage();
    return reason;
}

// Why a clip that was open stopped: libmpv's error and its last message.
QString failureReason(int error, const MpvCore& core) {
    QString reason = QStringLiteral("The clip could not be played on (%1).").arg(mpvErrorText(error));
    if (!core.lastErrorMessage().isEmpty())
        reason += QLatin1Char(' ') + core.lastErrorMessage();
    return reason;
}

QSize sizeFrom(const MpvCore& core, const char* width, const char* height) {
    const auto w = core.intProperty(width);
    const auto h = core.intProperty(height);
    if (w && h && *w > 0 && *h > 0 && *w <= 16384 && *h <= 16384)
        return QSize(int(*w), int(*h));
    return {};
}

// The picture's size as shown, once the first frame is decoded.
QSize videoSize(const MpvCore& core) { return sizeFrom(core, "dwidth", "dheight"); }

// The size the file's header gives, known as soon as the file is loaded.
QSize headerSize(const MpvCore& core) {
    return sizeFrom(core, "current-tracks/video/demux-w", "current-tracks/video/demux-h");
}

} // namespace

AviVideoDevice::AviVideoDevice(QObject* parent) : MediaDevice(parent) {}

AviVideoDevice::~AviVideoDevice() {
    // Whoever listens may be going away too: no signals from here on.
    blockSignals(true);
    close();
}

Status AviVideoDevice::open(const QString& windowsPath) {
    close();
    const Expected<fs::path> host = DriveMap::system().toHost(windowsPath);
    if (!host)
        return host.status();
    const fs::path absolute = fs::absolute(*host);
    if (Status readable = checkReadable(absolute); !readable)
        return readable;

    Expected<std::unique_ptr<MpvCore>> created = MpvCore::create();
    if (!created)
        return created.status();
    std::unique_ptr<MpvCore> core = std::move(created).value();
    if (Status loading = core->load(absolute); !loading)
        return loading;

    // Wait for the file to load and, if it has a picture, for its size, so
    // the window opens at the clip's size.
    const QDeadlineTimer deadline(kOpenTimeoutMs);
    bool loaded = false;
    bool hasVideo = false;
    QSize size;
    while (!(loaded && (!hasVideo || size.isValid()))) {
        if (deadline.hasExpired())
            return Status::failure(QStringLiteral("The clip did not open within %1 seconds.")
                                       .arg(kOpenTimeoutMs / 1000));
        mpv_event* event = core->nextEvent(double(deadline.remainingTime()) / 1000.0);
        switch (event->event_id) {
        case MPV_EVENT_LOG_MESSAGE:
            core->noteLogMessage(event);
            break;
        case MPV_EVENT_FILE_LOADED:
            loaded = true;
            hasVideo = core->intProperty("current-tracks/video/id").has_value();
            size = videoSize(*core);
            if (!size.isValid())
                size = headerSize(*core);
            break;
        case MPV_EVENT_VIDEO_RECONFIG:
            size = videoSize(*core);
            break;
        case MPV_EVENT_END_FILE:
            return Status::failure(endReason(event, *core));
        case MPV_EVENT_SHUTDOWN:
            return Status::failure(QStringLiteral("The video player stopped unexpectedly."));
        default:
            break;
        }
    }

    // Tracks without frames or samples would run for no time with nothing
    // to see or hear. A frame count libmpv does not know counts as some.
    const std::optional<double> duration = core->doubleProperty("duration");
    const bool picture = hasVideo && core->intProperty("estimated-frame-count").value_or(1) > 0;
    const bool sound = core->intProperty("current-tracks/audio/id").has_value() && duration &&
                       *duration > kNoSoundSeconds;
    if (!picture && !sound)
        return Status::failure(QStringLiteral("The file holds neither picture nor sound."));

    core_ = std::move(core);
    lengthMs_ = duration && *duration > 0 ? qint64(std::llround(*duration * 1000.0)) : 0;
    atEnd_ = false;
    if (hasVideo) {
        window_ = new VideoWindow(fileNameOf(windowsPath), size);
        connect(window_, &VideoWindow::closedByUser, this, &AviVideoDevice::userClosedWindow);
        // Frames go to this window only: frames still on their way when the
        // clip is replaced never reach the next clip's window.
        connect(core_->renderer(), &FrameRenderer::frameReady, window_, &VideoWindow::showFrame,
                Qt::QueuedConnection);
        core_->renderer()->setTargetSize(size);
        window_->show();
    }
    core_->setEventCallback(&AviVideoDevice::onEvents, this);
    // Events that arrived before the callback was set wait for this call.
    eventsQueued_ = true;
    QMetaObject::invokeMethod(this, &AviVideoDevice::drainEvents, Qt::QueuedConnection);
    setMode(Mode::Stopped);
    return Status::success();
}

void AviVideoDevice::close() {
    // The core goes first, so no notification can arrive for a window that
    // is going away.
    core_.reset();
    if (window_) {
        window_->hide();
        window_->deleteLater();
        window_ = nullptr;
    }
    lengthMs_ = 0;
    atEnd_ = false;
    setMode(Mode::NotOpen);
}

Status AviVideoDevice::play() {
    if (!core_)
        return Status::failure(QStringLiteral("No clip is open."));
    if (atEnd_) {
        if (Status s = core_->seekTo(0); !s)
            return s;
        atEnd_ = false;
    }
    if (Status s = core_->setPaused(false); !s)
        return s;
    if (window_ && window_->isHidden())
        window_->show();
    setMode(Mode::Playing);
    return Status::success();
}

Status AviVideoDevice::stop() { return halt(Mode::Stopped); }
Status AviVideoDevice::pause() { return halt(Mode::Paused); }

Status AviVideoDevice::halt(Mode mode) {
    if (!core_)
        return Status::failure(QStringLiteral("No clip is open."));
    if (Status s = core_->setPaused(true); !s)
        return s;
    setMode(mode);
    return Status::success();
}

Status AviVideoDevice::seek(qint64 ms) {
    if (!core_)
        return Status::failure(QStringLiteral("No clip is open."));
    const qint64 target = std::clamp<qint64>(ms, 0, lengthMs_);
    if (Status s = core_->seekTo(double(target) / 1000.0); !s)
        return s;
    atEnd_ = false;
    // The seek completes in the background; wait for it so Position reads
    // the new place as soon as this returns.
    const QDeadlineTimer deadline(kSeekTimeoutMs);
    while (core_ && !deadline.hasExpired()) {
        mpv_event* event = core_->nextEvent(double(deadline.remainingTime()) / 1000.0);
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
            break;
        handleEvent(event);
    }
    return Status::success();
}

qint64 AviVideoDevice::positionMs() const {
    if (!core_)
        return 0;
    if (atEnd_)
        return lengthMs_;
    const std::optional<double> pos = core_->doubleProperty("time-pos");
    if (!pos)
        return 0;
    const qint64 ms = qint64(std::llround(*pos * 1000.0));
    return lengthMs_ > 0 ? std::clamp<qint64>(ms, 0, lengthMs_) : std::max<qint64>(ms, 0);
}

std::vector<qint64> AviVideoDevice::recentDrawTimesNs() const {
    return core_ ? core_->renderer()->recentDrawTimesNs() : std::vector<qint64>{};
}

void AviVideoDevice::onEvents(void* self) {
    auto* device = static_cast<AviVideoDevice*>(self);
    if (!device->eventsQueued_.exchange(true))
        QMetaObject::invokeMethod(device, &AviVideoDevice::drainEvents, Qt::QueuedConnection);
}

void AviVideoDevice::drainEvents() {
    eventsQueued_ = false;
    while (core_) {
        mpv_event* event = core_->nextEvent(0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

void AviVideoDevice::handleEvent(mpv_event* event) {
    switch (event->event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        core_->noteLogMessage(event);
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event->data);
        if (qstrcmp(prop->name, "eof-reached") != 0 || prop->format != MPV_FORMAT_FLAG)
            break;
        const bool reached = *static_cast<const int*>(prop->data) != 0;
        if (!reached || atEnd_)
            break;
        atEnd_ = true;
        if (mode_ == Mode::Playing) {
            setMode(Mode::Stopped);
            emit done();
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        // Only a failure in the middle of a clip ends the file (the end of a
        // clip keeps its last frame): what played so far is all there is.
        // An error is reported as the failure it is.
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        const bool wasPlaying = mode_ == Mode::Playing;
        atEnd_ = true;
        if (wasPlaying)
            setMode(Mode::Stopped);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            emit failed(failureReason(end->error, *core_));
        else if (wasPlaying)
            emit done();
        break;
    }
    case MPV_EVENT_VIDEO_RECONFIG:
        if (window_) {
            const QSize size = videoSize(*core_);
            if (size.isValid() && size != window_->frameSize()) {
                window_->setFrameSize(size);
                core_->renderer()->setTargetSize(size);
            }
        }
        break;
    default:
        break;
    }
}

void AviVideoDevice::setMode(Mode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
}

void AviVideoDevice::userClosedWindow() {
    // Without its picture a clip is not worth playing on; Play brings both
    // back.
    if (mode_ == Mode::Playing)
        stop();
}

std::unique_ptr<MediaDevice> createAviVideoDevice() { return std::make_unique<AviVideoDevice>(); }

} // namespace gb
