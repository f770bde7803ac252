// The devices of this build as one table: what the media module hands out
// and what tests and tools link in.
#include "platform/devices/audio_output.h"
#include "platform/devices/media_backend.h"
#include "platform/devices/soundfont.h"

namespace gb {
namespace {

std::unique_ptr<MediaDevice> createDevice(const QString& type) {
    if (type == QLatin1String("waveaudio"))
        return createWaveAudioDevice();
    if (type == QLatin1String("sequencer"))
        return createSequencerDevice();
    if (type == QLatin1String("avivideo"))
        return createAviVideoDevice();
    if (type == QLatin1String("cdaudio"))
        return createCdAudioDevice();
    return nullptr;
}

void prepare(const QString& type) {
    AudioOutput::initialiseInBackground();
    if (type == QLatin1String("sequencer"))
        GmSynth::prepareInBackground();
}

} // namespace

const MediaBackend& linkedMediaBackend() {
    static const MediaBackend backend{MediaBackend::kVersion, &createDevice, &prepare};
    return backend;
}

} // namespace gb
