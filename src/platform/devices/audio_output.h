// The one audio output every sound device plays through: a producer fills
// PCM frames, a GStreamer pipeline (appsrc ! audioconvert ! audioresample !
// sink) plays them on the desktop's sound server, else on ALSA's default
// device, else in real time into a silent sink.
#pragma once

#include "platform/devices/media_device.h"
#include "platform/status.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSrc GstAppSrc;

namespace gb {

// Something that makes interleaved 32-bit float frames on demand. render()
// and seekToFrame() are called from the output's streaming thread or while
// the output is stopped, never at the same time.
class AudioProducer {
public:
    virtual ~AudioProducer() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0; // 1 or 2
    // Writes up to `frames` frames into `out` (frames * channels() floats)
    // and returns how many it wrote; 0 means the end of the sound.
    virtual qint64 render(float* out, qint64 frames) = 0;
    // Continues from this frame on the next render(); false when it cannot.
    virtual bool seekToFrame(qint64 frame) = 0;
};

// Plays one producer. Stop pauses and keeps the position; play goes on from
// there; seek jumps. finished() is emitted on the thread that owns the
// output (the user-interface thread) when the producer's sound has been
// heard to its end.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    enum class Sink { Automatic, Fake };

    // Takes the producer; nothing plays until play().
    explicit AudioOutput(std::unique_ptr<AudioProducer> producer, Sink sink = Sink::Automatic,
                         QObject* parent = nullptr);
    ~AudioOutput() override;

    // Builds the pipeline and prepares it (paused at the start). Fails with
    // a reason when GStreamer or its plugins are missing.
    Status start();

    Status play();
    Status stop(); // pauses; the position stays where it is
    Status seek(qint64 ms);

    // Milliseconds from the start of the sound; cheap (a pipeline query).
    qint64 positionMs() const;
    bool isPlaying() const { return playing_; }
    bool atEnd() const { return ended_; }
    // The sink it plays into once started: "pulsesink", "alsasink" or
    // "fakesink".
    QString sinkName() const { return sinkName_; }

    // Makes sure GStreamer is initialised; false with a reason when not.
    // The first call reads the plugin registry (a few hundred milliseconds
    // on a fresh system).
    static Status initialise();
    // Starts initialise() on a worker thread, so that the first file opens
    // without that wait; a later initialise() waits for it to finish.
    static void initialiseInBackground();
    // The sink that outputs made with Sink::Automatic use from now on: Fake
    // keeps tests and benchmarks silent and independent of a sound server.
    static void setAutomaticSink(Sink sink);

    // The outputs Sink::Automatic tries, in order, before the silent sink:
    // GStreamer sink names, each optionally followed by ":" and the device
    // to open ("alsasink:default"). The first one that opens is used, and
    // one that refused is not asked again. Normally the sound server, then
    // ALSA's default device; tests give their own list.
    static void setAutomaticOutputs(const QStringList& outputs);
    static QStringList defaultAutomaticOutputs();

signals:
    void finished();
    // The pipeline failed while playing (reason for a user).
    void failed(const QString& reason);

private:
    static void needData(GstAppSrc* src, unsigned length, void* self);
    static int onBusSync(GstBus* bus, GstMessage* message, void* self);
    // Builds the pipeline into `output` ("pulsesink", "alsasink:default",
    // "fakesink") and opens it (READY); fails when the output cannot open.
    Status build(const QString& output);
    void teardown();
    void pushFrames(GstAppSrc* src);
    void handleEnd(quint64 generation);
    void handleError(quint64 generation, const QString& reason);

    std::unique_ptr<AudioProducer> producer_;
    Sink sinkChoice_;
    GstElement* pipeline_ = nullptr;
    GstElement* appsrc_ = nullptr;
    QString sinkName_;
    std::mutex producerMutex_;
    qint64 framesPushed_ = 0; // since the last (re)start, streaming thread only
    qint64 baseMs_ = 0;       // position of the pipeline's zero
    mutable qint64 lastPositionMs_ = 0;
    mutable QElapsedTimer lastQuery_; // when the pipeline was last asked for its position
    std::atomic<quint64> generation_{0};
    bool playing_ = false;
    bool ended_ = false;
    bool srcEnded_ = false; // streaming thread only
};

// A device that plays one sound through an AudioOutput: waveaudio and
// sequencer, and later cdaudio. Subclasses open their file and attach a
// producer; this class does the rest of the device's work.
class OutputDevice : public MediaDevice {
    Q_OBJECT
public:
    using MediaDevice::MediaDevice;
    ~OutputDevice() override;

    void close() override;
    Status play() override;
    Status stop() override;
    Status seek(qint64 ms) override;
    qint64 lengthMs() const override { return output_ ? lengthMs_ : 0; }
    qint64 positionMs() const override;
    Mode mode() const override;

protected:
    // Starts the output for an opened sound of `lengthMs`; on failure
    // nothing stays open.
    Status attach(std::unique_ptr<AudioProducer> producer, qint64 lengthMs);
    bool isOpen() const { return output_ != nullptr; }
    // Called by close() after the output is gone, for the subclass's own
    // resources.
    virtual void release() {}

private:
    void outputFailed(const QString& reason);

    std::unique_ptr<AudioOutput> output_;
    qint64 lengthMs_ = 0;
    // The output failed since the last play or seek; failed() was sent.
    bool failed_ = false;
};

} // namespace gb
