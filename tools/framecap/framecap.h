// framecap: brings the renderer up through graphicsStartup, runs frames through the
// hand-over and writes the last presented frame as PNG (headless: the back buffer read
// back; with --window: the X server's picture of the window).
#pragma once

namespace framecap {

// The whole tool: arguments as main gets them; returns the exit code (0 done, 1 a
// failure of the run, 2 bad arguments).
int framecapMain(int argc, char** argv);

} // namespace framecap
