// The waveaudio device (not available yet).
#include "platform/devices/media_device.h"

namespace gb {

std::unique_ptr<MediaDevice> createWaveAudioDevice() { return nullptr; }

} // namespace gb
