// Choosing the window system at start and telling what it allows.
#include "platform/window_system.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace gb {

namespace {

bool setAndNotEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool platformOnCommandLine(int argc, char* argv[]) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0 ||
            std::strncmp(argv[i], "--platform=", 11) == 0)
            return true;
    }
    return false;
}

} // namespace

void chooseWindowSystem(int argc, char* argv[]) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (setAndNotEmpty("QT_QPA_PLATFORM") || platformOnCommandLine(argc, argv))
        return;
    const bool waylandSession =
        setAndNotEmpty("WAYLAND_DISPLAY") || setAndNotEmpty("WAYLAND_SOCKET");
    if (waylandSession && setAndNotEmpty("DISPLAY")) {
        // The X server first; should it refuse the connection, the Wayland
        // compositor itself.
        ::setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
}

bool onNativeWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace gb
