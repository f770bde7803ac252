// The devices linked into this program (tests, benchmarks, tools) rather
// than loaded from the media module.
#include "platform/devices/media_backend.h"

namespace gb {

const MediaBackend& mediaBackend() { return linkedMediaBackend(); }

} // namespace gb
