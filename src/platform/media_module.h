// Loading the media module (glimmerbox-media): the devices and the media
// libraries under them, loaded by the program when a device is first needed.
#pragma once

#include "platform/devices/media_backend.h"
#include "platform/status.h"

#include <QStringList>

namespace gb {

// Where the module is looked for, in order: GLIMMERBOX_MEDIA_MODULE when it
// is set (and then nowhere else), beside the program (a build tree), then
// the installed layout relative to the program and at its installed place.
QStringList mediaModuleCandidates();

// Loads the module in `file` and returns its table. Fails with a reason a
// user can read: no such file, a library that cannot be loaded (a missing
// media library), no entry point, a module of another build.
Expected<const MediaBackend*> loadMediaModule(const QString& file);

// The first of the candidates that loads, loaded once for the life of the
// process (on first call, from any thread). When none loads, a backend
// whose devices fail to open, each time with the reason.
const MediaBackend& loadedMediaBackend();

} // namespace gb
