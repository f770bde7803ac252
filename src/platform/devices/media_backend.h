// The media devices as the program reaches them. The devices and the media
// libraries under them (GStreamer, FluidSynth, libmpv, libcdio, libsndfile)
// live in a module the program loads when a device is first needed, so that
// starting the program loads none of them.
#pragma once

#include "platform/devices/media_device.h"

#include <memory>

namespace gb {

struct MediaBackend {
    // Changes whenever this table or MediaDevice changes, so that a module
    // left from another build is refused rather than called wrongly.
    static constexpr int kVersion = 1;
    int version = kVersion;
    // A device by type name ("waveaudio", "sequencer", "avivideo",
    // "cdaudio"); nullptr for another name.
    std::unique_ptr<MediaDevice> (*createDevice)(const QString& type) = nullptr;
    // Gets a device type ready ahead of its first use: the media framework
    // and, for "sequencer", the SoundFont. Returns at once; the work runs in
    // the background.
    void (*prepare)(const QString& type) = nullptr;
};

// The backend this program uses: the loaded module in the program itself,
// the devices linked in elsewhere (tests, benchmarks, tools). Safe to call
// from any thread; the first call may take a while (it loads the module).
const MediaBackend& mediaBackend();

// The devices of this build, as linked in (and as the module hands them out).
const MediaBackend& linkedMediaBackend();

// Loads the module and gets `type` ready in the background: for a page that
// is about to play, so that its first Open is quick. Returns at once.
void prepareMediaInBackground(const QString& type);

} // namespace gb
