// The cdaudio device: the audio CD in the drive behind the "x::" link of the
// drive mapping (a CD drive or a .cue/.toc image), else the system's default
// CD drive, read with libcdio and played through the audio output.
#include "platform/devices/cdaudio_disc.h"

#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"

#include <cdio/cdio.h>

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace gb {
namespace {

constexpr int kSampleRate = 44100;
constexpr qint64 kFramesPerSector = 588; // 2352 bytes of 16-bit stereo
constexpr int kSectorsPerRead = 16;
// Back and Step move this far, as the skip buttons of a CD player do.
constexpr qint64 kStepMs = 5000;
// Prev within this time of a track's start goes to the previous track.
constexpr qint64 kPrevGraceMs = 2000;

// The disc's audio from the first audio track to the end of the last one,
// as float frames; sectors of data tracks in between, and sectors the drive
// cannot read, play as silence, so reading always moves on.
class CdProducer final : public AudioProducer {
public:
    CdProducer(CdIo_t* cdio, const DiscTable& table) : cdio_(cdio), table_(table) {}
    int sampleRate() const override { return kSampleRate; }
    int channels() const override { return 2; }

    qint64 render(float* out, qint64 frames) override {
        const qint64 total = table_.audioFrames();
        frames = std::min(frames, total - frame_);
        if (frames <= 0)
            return 0;
        qint64 written = 0;
        while (written < frames) {
            const qint64 at = frame_ + written;
            const qint64 sector = at / kFramesPerSector;
            const qint64 offset = at % kFramesPerSector;
            const qint64 sectors = std::min<qint64>(
                {kSectorsPerRead, (offset + frames - written + kFramesPerSector - 1) / kFramesPerSector,
                 table_.audioSectors() - sector});
            readSectors(sector, int(sectors));
            const qint64 take = std::min(frames - written, sectors * kFramesPerSector - offset);
            const auto* samples = reinterpret_cast<const uchar*>(buffer_.data()) + offset * 4;
            for (qint64 i = 0; i < take * 2; ++i)
                out[written * 2 + i] = float(qFromLittleEndian<qint16>(samples + i * 2)) / 32768.0f;
            written += take;
        }
        frame_ += written;
        return written;
    }

    bool seekToFrame(qint64 frame) override {
        frame_ = std::clamp<qint64>(frame, 0, table_.audioFrames());
        return true;
    }

private:
    // Fills buffer_ with `count` sectors from the audio range's `sector`.
    void readSectors(qint64 sector, int count) {
        buffer_.assign(size_t(count) * CDIO_CD_FRAMESIZE_RAW, 0);
        const lsn_t lsn = lsn_t(table_.firstAudioLsn() + sector);
        if (!table_.isAudioSector(lsn) || !table_.isAudioSector(lsn + count - 1) ||
            cdio_read_audio_sectors(cdio_, buffer_.data(), lsn, unsigned(count)) != DRIVER_OP_SUCCESS) {
            // Mixed sectors or a read error: sector by sector, silence where
            // it fails.
            for (int i = 0; i < count; ++i) {
                char* at = buffer_.data() + size_t(i) * CDIO_CD_FRAMESIZE_RAW;
                if (!table_.isAudioSector(lsn + i) || cdio_read_audio_sectors(cdio_, at, lsn + i, 1) != DRIVER_OP_SUCCESS)
                    std::fill(at, at + CDIO_CD_FRAMESIZE_RAW, 0);
            }
        }
    }

    CdIo_t* cdio_;
    DiscTable table_;
    qint64 frame_ = 0;
    std::vector<char> buffer_;
};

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
    // so a disc put in since plays; an ejected image stays gone.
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
        cdio_ = disc.cdio;
        table_ = disc.table;
        Status s = attach(std::make_unique<CdProducer>(cdio_, table_), table_.lengthMs());
        if (!s)
            releaseDisc();
        return s;
    }

    void releaseDisc() {
        if (cdio_)
            cdio_destroy(cdio_);
        cdio_ = nullptr;
        table_ = {};
    }

    bool opened_ = false;
    bool ejected_ = false;
    DiscSource source_;
    CdIo_t* cdio_ = nullptr;
    DiscTable table_;
};

} // namespace

std::unique_ptr<MediaDevice> createCdAudioDevice() { return std::make_unique<CdAudioDevice>(); }

} // namespace gb
