// The waveaudio device: RIFF WAVE files decoded by libsndfile (PCM of every
// width, unsigned 8-bit, float, MS and IMA ADPCM, odd-sized chunks) and
// played through the audio output.
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace gb {
namespace {

struct SndfileClose {
    void operator()(SNDFILE* f) const {
        if (f)
            sf_close(f);
    }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileClose>;

// Frames from a wave file as float, mixed down to at most two channels.
class WaveProducer final : public AudioProducer {
public:
    WaveProducer(SndfilePtr file, const SF_INFO& info) : file_(std::move(file)), info_(info) {}
    int sampleRate() const override { return info_.samplerate; }
    int channels() const override { return info_.channels == 1 ? 1 : 2; }

    qint64 render(float* out, qint64 frames) override {
        const int fileChannels = info_.channels;
        if (fileChannels <= 2)
            return std::max<sf_count_t>(0, sf_readf_float(file_.get(), out, frames));
        // More than two channels: keep the first two (front left and right).
        scratch_.resize(size_t(frames) * size_t(fileChannels));
        const sf_count_t got = std::max<sf_count_t>(0, sf_readf_float(file_.get(), scratch_.data(), frames));
        for (sf_count_t i = 0; i < got; ++i) {
            out[2 * i] = scratch_[size_t(i * fileChannels)];
            out[2 * i + 1] = scratch_[size_t(i * fileChannels + 1)];
        }
        return got;
    }

    bool seekToFrame(qint64 frame) override {
        frame = std::clamp<qint64>(frame, 0, info_.frames);
        return sf_seek(file_.get(), frame, SEEK_SET) >= 0;
    }

private:
    SndfilePtr file_;
    SF_INFO info_;
    std::vector<float> scratch_;
};

class WaveAudioDevice final : public OutputDevice {
public:
    QString type() const override { return QStringLiteral("waveaudio"); }

    Status open(const QString& windowsPath) override {
        if (isOpen())
            return Status::failure(QStringLiteral("A sound is already open."));
        const auto host = DriveMap::system().toHost(windowsPath);
        if (!host)
            return host.status();
        if (const std::optional<QString> kind = specialFileKind(*host))
            return Status::failure(QStringLiteral("It is %1, not a wave sound.").arg(*kind));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*host, ec))
            return Status::failure(QStringLiteral("The file does not exist."));
        SF_INFO info{};
        SndfilePtr file(sf_open(host->c_str(), SFM_READ, &info));
        if (!file) {
            const QString why = libraryText(QString::fromUtf8(sf_strerror(nullptr)));
            return Status::failure(QStringLiteral("The file is not a wave sound that can be played (%1).").arg(why));
        }
        const int major = info.format & SF_FORMAT_TYPEMASK;
        if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64)
            return Status::failure(QStringLiteral("The file is a sound, but not a wave (RIFF WAVE) file."));
        if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0)
            return Status::failure(QStringLiteral("The wave file's format block is damaged."));
        // A wave without sample frames would show no length and end at once.
        if (info.frames == 0)
            return Status::failure(QStringLiteral("The file holds no sound."));
        // Samples go out as float, whatever their width on disk.
        sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        const qint64 length = (info.frames * 1000 + info.samplerate / 2) / info.samplerate;
        return attach(std::make_unique<WaveProducer>(std::move(file), info), length);
    }
};

} // namespace

std::unique_ptr<MediaDevice> createWaveAudioDevice() { return std::make_unique<WaveAudioDevice>(); }

} // namespace gb
