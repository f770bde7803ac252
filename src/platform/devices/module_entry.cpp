// The media module's one entry point: the table of its devices. Everything
// else in the module is hidden, so its copies of shared code stay its own.
#include "platform/devices/media_backend.h"

namespace gb {

// Inside the module the devices are its own.
const MediaBackend& mediaBackend() { return linkedMediaBackend(); }

} // namespace gb

extern "C" Q_DECL_EXPORT const gb::MediaBackend* glimmerbox_media_backend() {
    return &gb::linkedMediaBackend();
}
