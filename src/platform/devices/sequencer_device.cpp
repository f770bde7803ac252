// The sequencer device (not available yet).
#include "platform/devices/media_device.h"

namespace gb {

std::unique_ptr<MediaDevice> createSequencerDevice() { return nullptr; }

} // namespace gb
