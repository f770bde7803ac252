// The sequencer device: MIDI files (.mid, and .rmi unwrapped from RIFF)
// rendered by FluidSynth with the General MIDI SoundFont into the audio
// output. The length comes from our own walk of the tempo map, and the sound
// is cut there, because the synthesizer's player reports no length and ends
// seconds after the last note. The synthesizer is given the song as our
// reader read it, written again as a clean file: its own reader silently
// refuses files that ours reads (running status across meta events, a track
// cut short, SMPTE time), and a song shown with a length must be heard.
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "platform/devices/midi_file.h"
#include "platform/devices/sequencer.h"
#include "platform/devices/soundfont.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <fluidsynth.h>

#include <QFile>
#include <cmath>
#include <filesystem>

namespace gb {
namespace {

// Largest MIDI file read; real songs are a few hundred kilobytes at most.
constexpr qint64 kMaxMidiFileBytes = 64 * 1024 * 1024;

// The song read from a file's bytes, or the reason it has nothing to play:
// a song without a note before its end would show a length and be silent.
Expected<MidiSong> songToPlay(const QByteArray& bytes) {
    auto song = parseMidiSong(bytes);
    if (!song)
        return song;
    if (!song->hasNotes())
        return Expected<MidiSong>::failure(song->damaged
                                               ? QStringLiteral("The MIDI file is damaged (no note in it can be read).")
                                               : QStringLiteral("The file holds no notes to play."));
    return song;
}

class MidiProducer final : public AudioProducer {
public:
    MidiProducer(std::shared_ptr<GmSynth> synth, MidiSong song)
        : synth_(std::move(synth)), song_(std::move(song)),
          totalFrames_(qint64(std::llround(song_.lengthMs * GmSynth::kSampleRate / 1000.0))) {}

    ~MidiProducer() override {
        dropPlayer();
        GmSynth::giveBack(std::move(synth_));
    }

    Status start() {
        player_ = new_fluid_player(synth_->synth());
        if (!player_)
            return Status::failure(QStringLiteral("The MIDI player could not be set up."));
        if (fluid_player_add_mem(player_, song_.smf.constData(), size_t(song_.smf.size())) != FLUID_OK ||
            fluid_player_play(player_) != FLUID_OK)
            return Status::failure(QStringLiteral("The synthesizer refused the MIDI data."));
        return Status::success();
    }

    int sampleRate() const override { return GmSynth::kSampleRate; }
    int channels() const override { return 2; }

    qint64 render(float* out, qint64 frames) override {
        const qint64 n = std::min(frames, totalFrames_ - rendered_);
        if (n <= 0)
            return 0;
        fluid_synth_write_float(synth_->synth(), int(n), out, 0, 2, out, 1, 2);
        rendered_ += n;
        return n;
    }

    bool seekToFrame(qint64 frame) override {
        frame = std::clamp<qint64>(frame, 0, totalFrames_);
        const qint64 tick = song_.tickAtMs(double(frame) * 1000.0 / GmSynth::kSampleRate);
        fluid_synth_all_sounds_off(synth_->synth(), -1);
        // A fresh player starts cleanly from the beginning; the seek then
        // replays controllers and tempo up to the tick without notes.
        dropPlayer();
        fluid_synth_system_reset(synth_->synth());
        if (!start())
            return false;
        if (tick > 0) {
            // The player takes a seek only once its first block has loaded
            // the song; that block's sound is dropped.
            float scratch[2 * 64];
            fluid_synth_write_float(synth_->synth(), 64, scratch, 0, 2, scratch, 1, 2);
            fluid_synth_all_sounds_off(synth_->synth(), -1);
            if (fluid_player_seek(player_, int(std::min<qint64>(tick, INT32_MAX))) != FLUID_OK)
                return false;
        }
        rendered_ = frame;
        return true;
    }

private:
    void dropPlayer() {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
            player_ = nullptr;
        }
    }

    std::shared_ptr<GmSynth> synth_;
    MidiSong song_;
    fluid_player_t* player_ = nullptr;
    qint64 totalFrames_;
    qint64 rendered_ = 0;
};

class SequencerDevice final : public OutputDevice {
public:
    QString type() const override { return QStringLiteral("sequencer"); }

    Status open(const QString& windowsPath) override {
        if (isOpen())
            return Status::failure(QStringLiteral("A song is already open."));
        const auto host = DriveMap::system().toHost(windowsPath);
        if (!host)
            return host.status();
        std::error_code ec;
        if (!std::filesystem::exists(*host, ec))
            return Status::failure(QStringLiteral("The file does not exist."));
        if (const std::optional<QString> kind = specialFileKind(*host))
            return Status::failure(QStringLiteral("It is %1, not a MIDI file.").arg(*kind));
        const Expected<std::unique_ptr<QFile>> opened = openHostFile(*host);
        if (!opened)
            return Status::failure(
                QStringLiteral("The file cannot be read: %1.").arg(opened.reason()));
        QFile& file = *opened.value();
        if (file.size() > kMaxMidiFileBytes)
            return Status::failure(QStringLiteral("The file is too large for a MIDI file."));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return Status::failure(QStringLiteral("The file cannot be read: %1.")
                                       .arg(libraryText(file.errorString())));
        auto song = songToPlay(bytes);
        if (!song)
            return song.status();
        auto synth = GmSynth::take();
        if (!synth)
            return synth.status();
        const qint64 length = std::llround(song->lengthMs);
        auto producer = std::make_unique<MidiProducer>(std::move(synth).value(), std::move(song).value());
        if (Status s = producer->start(); !s)
            return s;
        return attach(std::move(producer), length);
    }
};

} // namespace

Expected<std::unique_ptr<AudioProducer>> createMidiProducer(const QByteArray& fileBytes) {
    using Result = Expected<std::unique_ptr<AudioProducer>>;
    auto song = songToPlay(fileBytes);
    if (!song)
        return Result::failure(song.reason());
    auto synth = GmSynth::take();
    if (!synth)
        return Result::failure(synth.reason());
    auto producer = std::make_unique<MidiProducer>(std::move(synth).value(), std::move(song).value());
    if (Status s = producer->start(); !s)
        return Result::failure(s.reason());
    return std::unique_ptr<AudioProducer>(std::move(producer));
}

std::unique_ptr<MediaDevice> createSequencerDevice() { return std::make_unique<SequencerDevice>(); }

} // namespace gb
