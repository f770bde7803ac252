// Which window system the program's windows live on, chosen before the
// application object connects to one, and what that window system lets a
// program do with its own windows.
#pragma once

namespace gb {

// In a Wayland session that also offers an X server (the desktop's
// Xwayland), the program's windows go through the X server: there a program
// places its own windows (centred at start, Center Window, the main window
// coming back where it was after File Format Help), asks for its frame and
// is brought to the front by a second start. The user's own choice wins: a
// `-platform` option on the command line, or QT_QPA_PLATFORM in the
// environment. A Wayland session without an X server runs natively. Call
// before the application object is created.
void chooseWindowSystem(int argc, char* argv[]);

// True when the windows live on a Wayland compositor itself: the compositor
// places every window and decides which one is active; a program can ask
// for the full-screen and minimised states only. Valid once the application
// object exists.
bool onNativeWayland();

} // namespace gb
