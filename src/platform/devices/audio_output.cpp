// The audio output: a producer's frames through one GStreamer pipeline.
#include "platform/devices/audio_output.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QMetaObject>
#include <algorithm>
#include <future>

namespace gb {
namespace {

// Frames per buffer: about 46 ms at 44.1 kHz, small enough for a quick
// start, large enough that the streaming thread wakes rarely.
constexpr qint64 kChunkFrames = 2048;

// When true, every output made with Sink::Automatic skips the list of automatic outputs and plays
// into fakesink; start() reads it atomically.
std::atomic<bool> g_forceFake{false};

// The automatic outputs and how far down the list the last refusal sent
// us: an output that refused is not asked again for every file. Touched on
// the user-interface thread only.
struct AutomaticOutputs {
    // start() begins its search at firstUsable, and each output that fails to build moves it one
    // past that entry. With {"pulsesink", "alsasink:default"}, a refused pulsesink sets it to 1,
    // so later outputs go straight to alsasink; once it reaches the list's size, every output
    // falls through to fakesink.
    QStringList outputs = AudioOutput::defaultAutomaticOutputs();
    int firstUsable = 0;
};
// A function-local static, made on first use; setAutomaticOutputs() replaces its contents
// wholesale.
AutomaticOutputs& automaticOutputs() {
    static AutomaticOutputs state;
    return state;
}

// Deleter for the pipeline in build(): any early return unrefs the pipeline, and with it the
// elements already added to the bin.
struct ElementUnref {
    void operator()(GstElement* e) const {
        if (e)
            gst_object_unref(e);
    }
};
using ElementPtr = std::unique_ptr<GstElement, ElementUnref>;

} // namespace

// The lambda runs once, in a static initialiser that other callers wait on, so a call racing
// initialiseInBackground() blocks until it ends. Its Status is cached, a failure included, and
// later calls return that copy without retrying.
Status AudioOutput::initialise() {
    static Status result = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            const QString reason = error ? QString::fromUtf8(error->message) : QString();
            g_clear_error(&error);
            return Status::failure(QStringLiteral("The sound system (GStreamer) could not start: %1").arg(reason));
        }
        // Only the elements every pipeline needs are checked here; a missing real sink such as
        // pulsesink shows up later, when build() fails to make it.
        for (const char* name : {"appsrc", "audioconvert", "audioresample", "fakesink"}) {
            GstElementFactory* f = gst_element_factory_find(name);
            if (!f)
                return Status::failure(
                    QStringLiteral("The GStreamer element \"%1\" is missing; install gstreamer1.0-plugins-base.")
                        .arg(QLatin1String(name)));
            gst_object_unref(f);
        }
        return Status::success();
    }();
    return result;
}

// Affects only outputs whose start() runs after this call.
void AudioOutput::setAutomaticSink(Sink sink) { g_forceFake = sink == Sink::Fake; }

QStringList AudioOutput::defaultAutomaticOutputs() {
    return {QStringLiteral("pulsesink"), QStringLiteral("alsasink:default")};
}

// Resetting firstUsable to 0 lets outputs that refused earlier be tried again with the new list.
void AudioOutput::setAutomaticOutputs(const QStringList& outputs) {
    automaticOutputs() = AutomaticOutputs{outputs, 0};
}

// The static future keeps the worker's result alive; a later initialise() meets the same static
// initialiser and waits for it.
void AudioOutput::initialiseInBackground() {
    // Kept until the process ends; its destructor waits for a start-up that
    // is still running.
    static std::future<void> started = std::async(std::launch::async, [] { initialise(); });
}

AudioOutput::AudioOutput(std::unique_ptr<AudioProducer> producer, Sink sink, QObject* parent)
    : QObject(parent), producer_(std::move(producer)), sinkChoice_(sink) {}

AudioOutput::~AudioOutput() { teardown(); }

// Calling start() again on an open output does nothing. Automatic outputs try each remaining list
// entry in order, and fakesink is the last resort whether the list ran out or Sink::Fake was
// chosen.
Status AudioOutput::start() {
    if (pipeline_)
        return Status::success();
    if (Status s = initialise(); !s)
        return s;
    if (sinkChoice_ == Sink::Automatic && !g_forceFake.load()) {
        AutomaticOutputs& automatic = automaticOutputs();
        for (int i = automatic.firstUsable; i < automatic.outputs.size() && !pipeline_; ++i) {
            if (build(automatic.outputs[i]))
                break;
            teardown();
            automatic.firstUsable = i + 1;
        }
    }
    if (!pipeline_) {
        if (Status s = build(QStringLiteral("fakesink")); !s) {
            teardown();
            return s;
        }
    }
    // PAUSED prerolls the pipeline, so appsrc begins asking for frames through needData() before
    // play() is called.
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        teardown();
        return Status::failure(QStringLiteral("The sound output could not be prepared."));
    }
    return Status::success();
}

// The part before the first ':' names the element and the rest is its device: "alsasink:default"
// gives "alsasink" and "default", while "pulsesink" gives an empty device, which leaves the sink's
// own default.
Status AudioOutput::build(const QString& output) {
    const QString sinkName = output.section(QLatin1Char(':'), 0, 0);
    const QString device = output.section(QLatin1Char(':'), 1);
    const bool fakeSink = sinkName == QLatin1String("fakesink");
    ElementPtr pipeline(gst_pipeline_new(nullptr));
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make(sinkName.toUtf8().constData(), nullptr);
    // Elements made before a failed creation are not yet in any bin and are unreffed one by one.
    if (!pipeline || !src || !convert || !resample || !sink) {
        for (GstElement* e : {src, convert, resample, sink})
            if (e)
                gst_object_unref(e);
        return Status::failure(QStringLiteral("The GStreamer element \"%1\" for sound output is missing.")
                                   .arg(sinkName));
    }
    // From here on the bin owns the four elements, so a failed link only needs the pipeline
    // released by ElementPtr.
    gst_bin_add_many(GST_BIN(pipeline.get()), src, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, convert, resample, sink, nullptr))
        return Status::failure(QStringLiteral("The sound output pipeline could not be linked."));

    // The stream is interleaved little-endian 32-bit floats at the producer's rate and channel
    // count, matching what render() writes.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, producer_->sampleRate(), "channels",
                                        G_TYPE_INT, producer_->channels(), nullptr);
    // max-bytes is 2048 × 8 × 4 = 65536 bytes, four chunks of stereo floats (8 bytes a frame).
    // With block FALSE a push never waits on the streaming thread, and TIME format makes the
    // buffers' PTS meaningful.
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "stream-type",
                 GST_APP_STREAM_TYPE_STREAM, "max-bytes", guint64(kChunkFrames * 8 * 4), nullptr);
    gst_caps_unref(caps);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &AudioOutput::needData;
    // `this` is the callback's user data, so the output must outlive the pipeline; teardown() runs
    // from the destructor.
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, this, nullptr);
    // With sync on, fakesink consumes buffers at the clock's pace, so the position advances in
    // real time rather than as fast as frames are rendered.
    if (fakeSink)
        g_object_set(sink, "sync", TRUE, nullptr);
    // Sinks without these properties are left alone; setting an unknown property would only raise
    // a warning.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "client-name"))
        g_object_set(sink, "client-name", "Glimmerbox", nullptr);
    if (!device.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device"))
        g_object_set(sink, "device", device.toUtf8().constData(), nullptr);

    // The sink opens its server or device on the way to READY; without one
    // this fails within a millisecond.
    if (gst_element_set_state(pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return Status::failure(QStringLiteral("The sound output %1 did not open.").arg(output));
    }
    // The sync handler runs on whichever GStreamer thread posts a message; it is installed only
    // after the sink has opened.
    GstBus* bus = gst_element_get_bus(pipeline.get());
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&AudioOutput::onBusSync), this, nullptr);
    gst_object_unref(bus);

    // pipeline_ now owns the pipeline; appsrc_ is borrowed from the bin and is cleared together
    // with it.
    pipeline_ = pipeline.release();
    appsrc_ = src;
    sinkName_ = sinkName;
    return Status::success();
}

void AudioOutput::teardown() {
    if (!pipeline_)
        return;
    // Bumping the generation makes end and error calls already queued from this pipeline ignore
    // themselves.
    ++generation_;
    // NULL stops the streaming threads before the bus handler is removed and the pipeline freed.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    appsrc_ = nullptr;
    playing_ = false;
}

void AudioOutput::needData(GstAppSrc* src, unsigned, void* self) {
    static_cast<AudioOutput*>(self)->pushFrames(src);
}

// The lock is shared with seek() and handleEnd(), so frame counters and the producer are never
// touched concurrently. Once srcEnded_ is set, no buffer is pushed until a seek clears it.
void AudioOutput::pushFrames(GstAppSrc* src) {
    std::lock_guard lock(producerMutex_);
    if (srcEnded_)
        return;
    const int channels = producer_->channels();
    const int rate = producer_->sampleRate();
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(kChunkFrames * channels * sizeof(float)), nullptr);
    GstMapInfo map;
    qint64 frames = 0;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        // A buffer that cannot be mapped, or a producer returning 0 or less, counts as the end of
        // the sound.
        frames = std::clamp<qint64>(producer_->render(reinterpret_cast<float*>(map.data), kChunkFrames), 0,
                                    kChunkFrames);
        gst_buffer_unmap(buffer, &map);
    }
    if (frames == 0) {
        gst_buffer_unref(buffer);
        srcEnded_ = true;
        gst_app_src_end_of_stream(src);
        return;
    }
    // Each buffer is cut down to the frames actually written.
    gst_buffer_set_size(buffer, gssize(frames * channels * sizeof(float)));
    // Timestamps count from the last restart: at 44100 Hz, framesPushed_ = 4096 gives a PTS of
    // about 92.88 ms, and 2048 frames last about 46.44 ms.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(framesPushed_), GST_SECOND, guint64(rate));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(frames), GST_SECOND, guint64(rate));
    framesPushed_ += frames;
    gst_app_src_push_buffer(src, buffer); // takes the buffer
}

int AudioOutput::onBusSync(GstBus*, GstMessage* message, void* self) {
    auto* out = static_cast<AudioOutput*>(self);
    // The generation read when the message arrives travels with the queued call, so a message from
    // before a seek or teardown is recognised as stale on the owner's thread.
    const quint64 generation = out->generation_.load();
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        QMetaObject::invokeMethod(out, [out, generation] { out->handleEnd(generation); }, Qt::QueuedConnection);
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        g_clear_error(&error);
        QMetaObject::invokeMethod(
            out, [out, generation, reason] { out->handleError(generation, reason); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    // Nobody pops the bus: dropping keeps it from growing.
    return GST_BUS_DROP;
}

// The end position is derived from the frames pushed: baseMs_ = 1000 and 88200 frames at 44100 Hz
// give 3000 ms. The ended_ guard makes a second EOS emit nothing.
void AudioOutput::handleEnd(quint64 generation) {
    if (generation != generation_.load() || !pipeline_ || ended_)
        return;
    {
        std::lock_guard lock(producerMutex_);
        lastPositionMs_ = baseMs_ + framesPushed_ * 1000 / producer_->sampleRate();
    }
    ended_ = true;
    playing_ = false;
    emit finished();
}

void AudioOutput::handleError(quint64 generation, const QString& reason) {
    if (generation != generation_.load() || !pipeline_)
        return;
    // Read before ended_ is set, since positionMs() then stops querying and returns the stored
    // value.
    lastPositionMs_ = positionMs();
    ended_ = true;
    playing_ = false;
    emit failed(reason);
}

// A failed or negative query keeps the last position; outside playback, every call queries the
// pipeline. After a seek to 5000 ms, a reported 1.5 s gives 6500 ms.
qint64 AudioOutput::positionMs() const {
    if (!pipeline_)
        return 0;
    if (ended_)
        return lastPositionMs_;
    // While playing, a position asked for again within a few milliseconds
    // is the one just read: a 1 ms progress timer would otherwise query the
    // whole pipeline a thousand times a second.
    constexpr qint64 kFreshForNs = 4'000'000;
    if (playing_ && lastQuery_.isValid() && lastQuery_.nsecsElapsed() < kFreshForNs)
        return lastPositionMs_;
    gint64 ns = 0;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) && ns >= 0)
        lastPositionMs_ = baseMs_ + ns / 1000000;
    lastQuery_.start();
    return lastPositionMs_;
}

Status AudioOutput::play() {
    if (!pipeline_)
        return Status::failure(QStringLiteral("The sound output is not open."));
    // seek(0) rebuilds the stream from the start and leaves the pipeline in READY, from which
    // PLAYING below goes on.
    if (ended_) {
        // Playing again after the end starts from the beginning.
        if (Status s = seek(0); !s)
            return s;
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return Status::failure(QStringLiteral("The sound output could not start playing."));
    playing_ = true;
    return Status::success();
}

Status AudioOutput::stop() {
    if (!pipeline_)
        return Status::failure(QStringLiteral("The sound output is not open."));
    if (!playing_)
        return Status::success();
    // The cache is bypassed so that the stored position is the one at the moment of pausing.
    lastQuery_.invalidate();
    positionMs(); // remember where it stood
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    playing_ = false;
    return Status::success();
}

Status AudioOutput::seek(qint64 ms) {
    if (!pipeline_)
        return Status::failure(QStringLiteral("The sound output is not open."));
    ms = std::max<qint64>(ms, 0);
    const bool wasPlaying = playing_;
    // Messages from the run being discarded are ignored from here on.
    ++generation_;
    // Restarting the pipeline from empty is simpler and safer than a flushing
    // seek through appsrc, and costs a few milliseconds. A stopped output
    // waits in READY, not prerolled: a sink prerolled in PAUSED and left
    // there plays, once started, as late as it sat waiting.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    {
        std::lock_guard lock(producerMutex_);
        // Milliseconds to frames by truncation: 1500 ms at 44100 Hz is frame 66150.
        const qint64 frame = ms * producer_->sampleRate() / 1000;
        if (!producer_->seekToFrame(frame))
            return Status::failure(QStringLiteral("The sound cannot be positioned there."));
        baseMs_ = ms;
        framesPushed_ = 0;
        srcEnded_ = false;
    }
    ended_ = false;
    lastPositionMs_ = ms;
    lastQuery_.invalidate();
    if (gst_element_set_state(pipeline_, wasPlaying ? GST_STATE_PLAYING : GST_STATE_READY) ==
        GST_STATE_CHANGE_FAILURE) {
        playing_ = false;
        return Status::failure(QStringLiteral("The sound output could not be restarted."));
    }
    playing_ = wasPlaying;
    return Status::success();
}

// The output goes first, while the device and its connections are still whole; deleting a QObject
// child detaches it from its parent, so it is deleted only once.
OutputDevice::~OutputDevice() { output_.reset(); }

Status OutputDevice::attach(std::unique_ptr<AudioProducer> producer, qint64 lengthMs) {
    // A child of the device as well, so the device's output can be found.
    auto output = std::make_unique<AudioOutput>(std::move(producer), AudioOutput::Sink::Automatic, this);
    // On failure the local unique_ptr deletes the new output, and output_, lengthMs_ and any
    // earlier state stay as they were.
    if (Status s = output->start(); !s)
        return s;
    connect(output.get(), &AudioOutput::finished, this, [this] {
        emit modeChanged();
        emit done();
    });
    connect(output.get(), &AudioOutput::failed, this, &OutputDevice::outputFailed);
    output_ = std::move(output);
    lengthMs_ = std::max<qint64>(lengthMs, 0);
    failed_ = false;
    emit modeChanged();
    return Status::success();
}

// A failure stops playback, and the reason from the library goes through libraryText(); an empty
// result gives the message without parentheses.
void OutputDevice::outputFailed(const QString& reason) {
    // One failure can raise several errors in the pipeline: the first is
    // the one reported.
    if (!output_ || failed_)
        return;
    failed_ = true;
    output_->stop();
    emit modeChanged();
    const QString said = libraryText(reason);
    emit failed(said.isEmpty() ? QStringLiteral("The sound output failed.")
                               : QStringLiteral("The sound output failed (%1).").arg(said));
}

void OutputDevice::close() {
    if (!output_)
        return;
    // The output is destroyed before release(), so the subclass frees its resources only after
    // nothing can still read from them.
    output_.reset();
    lengthMs_ = 0;
    failed_ = false;
    release();
    emit modeChanged();
}

Status OutputDevice::play() {
    if (!output_)
        return Status::failure(QStringLiteral("Nothing is open."));
    failed_ = false;
    Status s = output_->play();
    emit modeChanged();
    return s;
}

Status OutputDevice::stop() {
    if (!output_)
        return Status::failure(QStringLiteral("Nothing is open."));
    Status s = output_->stop();
    emit modeChanged();
    return s;
}

Status OutputDevice::seek(qint64 ms) {
    if (!output_)
        return Status::failure(QStringLiteral("Nothing is open."));
    failed_ = false;
    // Seeks are kept within the sound; with a length of 0, every seek goes to 0.
    Status s = output_->seek(std::clamp<qint64>(ms, 0, lengthMs_));
    emit modeChanged();
    return s;
}

qint64 OutputDevice::positionMs() const {
    if (!output_)
        return 0;
    // At the end the position is the length, whatever rounding the frame
    // count went through; after a failure it is where the sound stopped.
    if (output_->atEnd() && !failed_)
        return lengthMs_;
    return std::clamp<qint64>(output_->positionMs(), 0, lengthMs_);
}

// Playback is only Playing or Stopped here; a paused output reports Stopped.
MediaDevice::Mode OutputDevice::mode() const {
    if (!output_)
        return Mode::NotOpen;
    return output_->isPlaying() ? Mode::Playing : Mode::Stopped;
}

} // namespace gb
