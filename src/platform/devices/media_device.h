// The multimedia devices behind the multimedia control: waveaudio,
// sequencer, avivideo and cdaudio. Times are in milliseconds.
#pragma once

#include "platform/status.h"

#include <QObject>
#include <QString>
#include <memory>

namespace gb {

class MediaDevice : public QObject {
    Q_OBJECT
public:
    enum class Mode { NotOpen, NotReady, Stopped, Playing, Paused, Open };

    using QObject::QObject;
    ~MediaDevice() override = default;

    // "waveaudio", "sequencer", "avivideo" or "cdaudio".
    virtual QString type() const = 0;

    // Opens a file by Windows path (cdaudio: the path is ignored, the disc
    // in the CD drive is opened). Fails with a reason a user can read.
    virtual Status open(const QString& windowsPath) = 0;
    // Releases everything; harmless when nothing is open.
    virtual void close() = 0;

    virtual Status play() = 0;  // from the current position
    virtual Status stop() = 0;  // pauses, keeping the position
    virtual Status pause() { return stop(); }
    virtual Status seek(qint64 ms) = 0;

    virtual qint64 lengthMs() const = 0;   // 0 when nothing is open
    virtual qint64 positionMs() const = 0; // 0 when nothing is open; cheap
    virtual Mode mode() const = 0;

    // CD only; the defaults say the device has no tracks.
    virtual int trackCount() const { return 0; }
    virtual int currentTrack() const { return 0; }
    virtual Status previous() { return Status::failure(QStringLiteral("not supported")); }
    virtual Status next() { return Status::failure(QStringLiteral("not supported")); }
    virtual Status back() { return Status::failure(QStringLiteral("not supported")); }
    virtual Status step() { return Status::failure(QStringLiteral("not supported")); }
    virtual Status eject() { return Status::failure(QStringLiteral("not supported")); }

signals:
    // Playback reached the end. Always delivered on the user-interface thread.
    void done();
    // Playback stopped on a failure, with the reason for a user; sent
    // instead of done(), once per failure, on the user-interface thread.
    void failed(const QString& reason);
    // The device's state changed (for a button row that follows it).
    void modeChanged();
};

// One factory per device; each lives in the device's own file.
std::unique_ptr<MediaDevice> createWaveAudioDevice();
std::unique_ptr<MediaDevice> createSequencerDevice();
std::unique_ptr<MediaDevice> createAviVideoDevice();
std::unique_ptr<MediaDevice> createCdAudioDevice();

// The device for a type name ("waveaudio", ...), or, for an empty type, for
// a file's extension (.wav, .mid/.rmi, .avi/.mov). nullptr when none fits.
std::unique_ptr<MediaDevice> createDeviceFor(const QString& deviceType, const QString& fileName);

} // namespace gb
