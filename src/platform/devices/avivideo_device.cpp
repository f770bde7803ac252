// The avivideo device (not available yet).
#include "platform/devices/media_device.h"

namespace gb {

std::unique_ptr<MediaDevice> createAviVideoDevice() { return nullptr; }

} // namespace gb
