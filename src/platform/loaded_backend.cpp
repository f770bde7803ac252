// The program's devices come from the media module, loaded on first use.
#include "platform/devices/media_backend.h"
#include "platform/media_module.h"

namespace gb {

const MediaBackend& mediaBackend() { return loadedMediaBackend(); }

} // namespace gb
