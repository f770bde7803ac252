// The cdaudio device: the audio CD in the drive behind the "x::" link of the
// drive mapping (a CD drive or a .cue/.toc image), else the system's default
// CD drive, played through the audio output.
#include "platform/devices/cdaudio_disc.h"

#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"

#include <algorithm>

namespace gb {
namespace {

// Back and Step move this far, as the skip buttons of a CD player do.
constexpr qint64 kStepMs = 5000;
// Prev within this time of a track's start goes to the previous track.
constexpr qint64 kPrevGraceMs = 2000;

class CdAudioDevice final : public OutputDevice {
public:
    ~CdAudioDevice() override { close(); }

    QString type() const override { return QStringLiteral("cdaudio"); }

    Status open(const QString&) override {
        if (opened_)
            return Status::failure(QStringLiteral("The CD drive is already open."));
        auto disc = openDisc();
        if (!disc)
            return disc.status();
        source_ = disc->source;
        if (Status s = load(std::move(*disc)); !s) {
            source_ = {};
            return s;
        }
        opened_ = true;
        return Status::success();
    }

    void close() override {
        OutputDevice::close();
        releaseDisc();
        opened_ = false;
        ejected_ = false;
        source_ = {};
    }

    Status play() override {
        if (Status s = needDisc(true); !s)
            return s;
        return OutputDevice::play();
    }

    Status stop() override {
        if (Status s = needDisc(false); !s)
            return s;
        return OutputDevice::stop();
    }

    Status seek(qint64 ms) override {
        if (Status s = needDisc(false); !s)
            return s;
        return OutputDevice::seek(ms);
    }

    Mode mode() const override {
        if (!opened_)
            return Mode::NotOpen;
        if (ejected_)
            return Mode::NotReady; // no disc: the door is open, or the image is gone
        return OutputDevice::mode();
    }

    int trackCount() const override { return hasDisc() ? table_.trackCount() : 0; }

    int currentTrack() const override { return hasDisc() ? table_.trackAt(positionMs()) : 0; }

    Status previous() override {
        if (Status s = needDisc(false); !s)
            return s;
        const qint64 position = positionMs();
        int track = table_.trackAt(position);
        if (position - table_.trackStartMs(track) < kPrevGraceMs && track > table_.firstTrack())
            --track;
        return OutputDevice::seek(table_.trackStartMs(track));
    }

    Status next() override {
        if (Status s = needDisc(false); !s)
            return s;
        const int track = table_.trackAt(positionMs());
        if (track >= table_.lastTrack())
            return Status::failure(QStringLiteral("This is the last track."));
        return OutputDevice::seek(table_.trackStartMs(track + 1));
    }

    Status back() override {
        if (Status s = needDisc(false); !s)
            return s;
        return OutputDevice::seek(std::max<qint64>(0, positionMs() - kStepMs));
    }

    Status step() override {
        if (Status s = needDisc(false); !s)
            return s;
        return OutputDevice::seek(std::min(lengthMs(), positionMs() + kStepMs));
    }

    Status eject() override {
        if (Status s = needDisc(false); !s)
            return s;
        // The output reads from the disc: it goes first.
        OutputDevice::close();
        releaseDisc();
        ejected_ = true;
        Status result = Status::success();
        if (source_.isDrive)
            result = ejectDrive(source_);
        emit modeChanged();
        return result;
    }

private:
    bool hasDisc() const { return opened_ && !ejected_; }

    // A drive whose disc was ejected is looked at again when asked to play,
    // so a disc put in since plays. An ejected image stays out until the
    // device is opened again (the control opens afresh a device that has no
    // disc), as a drive's tray stays open until it is pushed in.
    Status needDisc(bool lookAgain) {
        if (!opened_)
            return Status::failure(QStringLiteral("Nothing is open."));
        if (!ejected_)
            return Status::success();
        if (lookAgain && source_.isDrive) {
            if (auto disc = reopenDisc(source_); disc && load(std::move(*disc))) {
                ejected_ = false;
                return Status::success();
            }
        }
        return Status::failure(QStringLiteral("There is no disc in the CD drive."));
    }

    Status load(OpenDisc disc) {
        reader_ = std::move(disc.reader);
        table_ = disc.table;
        Status s = attach(createCdProducer(reader_, table_), table_.lengthMs());
        if (!s)
            releaseDisc();
        return s;
    }

    void releaseDisc() {
        reader_.reset();
        table_ = {};
    }

    bool opened_ = false;
    bool ejected_ = false;
    DiscSource source_;
    std::shared_ptr<DiscReader> reader_;
    DiscTable table_;
};

} // namespace

std::unique_ptr<MediaDevice> createCdAudioDevice() {
    return std::make_unique<CdAudioDevice>();
}

} // namespace gb
