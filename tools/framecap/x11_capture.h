// What the X server shows: the picture of a window (XGetImage) and the few window
// queries the window tests and runners make. Each call opens its own connection to the
// display named by DISPLAY, so it sees the server's state, not a client's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11capture {

// The window's contents as the server has them, top-down RGBA8 (alpha 255). true with
// rgba, width and height set; false with a reason in error (no display, no such window,
// an image format that is not 24/32-bit true colour).
bool captureWindow(unsigned long window, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height,
                   std::string* error);

struct WindowInfo {
  unsigned long id = 0;
  std::string title;     // WM_NAME
  std::string resName;   // WM_CLASS
  std::string resClass;
  int32_t x = 0;         // client area in root coordinates
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The first mapped window under the root (any depth) whose title is `title`; false when
// there is none or no display.
bool findWindowByTitle(const std::string& title, WindowInfo* out);
// Sends the window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW). true when
// sent.
bool sendDeleteWindow(unsigned long window);

} // namespace x11capture
