// The cdaudio device (not available yet).
#include "platform/devices/media_device.h"

namespace gb {

std::unique_ptr<MediaDevice> createCdAudioDevice() { return nullptr; }

} // namespace gb
