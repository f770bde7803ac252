// A measuring aid for start-up benchmarks: with GLIMMERBOX_FIRST_PAINT_PROBE
// set, the program writes "first-paint <resident kB>" to standard output
// once its first window has painted, and ends its event loop. Start-up benchmarks set the
// prefix up so that the first window is the main window.
#pragma once

namespace gb {

// Watches the application's windows when the probe is asked for; does
// nothing otherwise. Call once the application object exists.
void reportFirstPaintIfAsked();

} // namespace gb
