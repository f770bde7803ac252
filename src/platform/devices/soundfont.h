// The General MIDI SoundFont and the FluidSynth synthesizers that use it.
#pragma once

#include "platform/status.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace gb {

// The message shown when no SoundFont can be found.
QString missingSoundFontMessage();

// The system's default General MIDI SoundFont: /usr/share/sounds/sf2/
// default-GM.sf2, /usr/share/sounds/sf3/default-GM.sf3, then the first font
// in the sounds/sf2, sounds/sf3 and soundfonts folders of the XDG data
// folders. Fails with missingSoundFontMessage() when there is none.
Expected<QString> findSoundFont();

// Replaces the list of candidate files (tests); std::nullopt restores the
// system's search.
void setSoundFontCandidatesForTesting(std::optional<QStringList> files);

// A FluidSynth synthesizer with the SoundFont loaded, rendering at 44.1 kHz
// with its players timed by the samples it renders. Loading a font takes
// tens of milliseconds, so closed synthesizers wait in a small pool for the
// next song.
class GmSynth {
public:
    static constexpr int kSampleRate = 44100;

    // A ready synthesizer (from the pool or new), or the reason there is none.
    static Expected<std::shared_ptr<GmSynth>> take();
    // Returns a synthesizer to the pool after its song closed.
    static void giveBack(std::shared_ptr<GmSynth> synth);
    // Loads one synthesizer into the pool on a worker thread, so that the
    // first song opens without waiting for the SoundFont. take() waits for
    // a load in progress instead of starting a second one.
    static void prepareInBackground();

    ~GmSynth();
    GmSynth(const GmSynth&) = delete;
    GmSynth& operator=(const GmSynth&) = delete;

    fluid_settings_t* settings() const { return settings_; }
    fluid_synth_t* synth() const { return synth_; }
    const QString& fontPath() const { return font_; }

private:
    GmSynth() = default;
    // A synthesizer from the pool, or a newly loaded one.
    static Expected<std::shared_ptr<GmSynth>> takeNew();
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    QString font_;
};

} // namespace gb
