/*
 * Reads window pictures and properties from the X server and posts close requests to windows. Each
 * public call opens its own Connection, installs ignoreErrors once the display is open, makes its
 * requests and closes the connection on return. What outlasts a call is the error handler, which
 * Xlib keeps per process, not per display. findWindowByTitle sends walk through the window tree
 * and has describe fill a record for each viewable window it meets.
 */
#include "tools/framecap/x11_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <functional>

namespace x11capture {

namespace {

// One connection for one call; closed with the scope.
class Connection {
public:
  Connection() : m_display(XOpenDisplay(nullptr)) {}
  ~Connection() {
    if (m_display) XCloseDisplay(m_display);
  }
  // A copy would close the same display a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return m_display; }

private:
  Display* m_display;
};

// Errors of requests on a window that went away must not end the caller.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Counts the zero bits below a channel mask, so a masked pixel can be moved down to bit 0:
// 0xFF0000 gives 16, 0x00FF00 gives 8. An empty mask gives 0; without the test on mask the loop
// would not end for it.
int shiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool describe(Display* display, Window window, WindowInfo* out) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  out->id = window;
  out->width = static_cast<uint32_t>(attributes.width);
  out->height = static_cast<uint32_t>(attributes.height);
  Window child = 0;
  int x = 0, y = 0;
  // The attributes give a position relative to the parent window, so the window's own origin (0,
  // 0) is translated to the root instead.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  out->x = x;
  out->y = y;
  char* name = nullptr;
  out->title.clear();
  if (XFetchName(display, window, &name) && name) {
    out->title = name;
    XFree(name);
  }
  XClassHint hint{};
  out->resName.clear();
  out->resClass.clear();
  if (XGetClassHint(display, window, &hint)) {
    if (hint.res_name) out->resName = hint.res_name;
    if (hint.res_class) out->resClass = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return true;
}

// Searches depth first and visits a window before the windows inside it; the first true stops the
// search at every level. The starting window itself is not visited. Depth 0 covers its children,
// so the limit of 8 reaches nine levels down.
bool walk(Display* display, Window window, const std::function<bool(Window)>& visit, int depth) {
  if (depth > 8) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) found = visit(children[i]) || walk(display, children[i], visit, depth + 1);
  if (children) XFree(children);
  return found;
}

} // namespace

bool captureWindow(unsigned long window, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height,
                   std::string* error) {
  Connection c;
  if (!c.get()) {
    if (error) *error = "no X display (DISPLAY)";
    return false;
  }
  // Xlib's default handler ends the process on a protocol error. With this one, a request on a
  // vanished window comes back as a failed call, which the checks below turn into a reason.
  XSetErrorHandler(ignoreErrors);
  XSync(c.get(), False);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(c.get(), window, &attributes)) {
    if (error) *error = "no such window";
    return false;
  }
  XImage* image = XGetImage(c.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    if (error) *error = "the server gave no image of the window";
    return false;
  }
  if (image->bits_per_pixel != 32 && image->bits_per_pixel != 24) {
    XDestroyImage(image);
    if (error) *error = "the window's image is not 24/32-bit true colour";
    return false;
  }
  const uint32_t w = static_cast<uint32_t>(image->width), h = static_cast<uint32_t>(image->height);
  const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
  rgba->resize(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // XGetPixel deals with the image's byte order and row padding, so the masks apply directly:
      // with a red mask of 0xFF0000, pixel 0x336699 gives 0x33 in out[0].
      const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      uint8_t* out = rgba->data() + (static_cast<size_t>(y) * w + x) * 4;
      out[0] = static_cast<uint8_t>((p & image->red_mask) >> rs);
      out[1] = static_cast<uint8_t>((p & image->green_mask) >> gs);
      out[2] = static_cast<uint8_t>((p & image->blue_mask) >> bs);
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool findWindowByTitle(const std::string& title, WindowInfo* out) {
  Connection c;
  if (!c.get()) return false;
  XSetErrorHandler(ignoreErrors);
  Display* d = c.get();
  return walk(
      d, DefaultRootWindow(d),
      [&](Window w) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
        WindowInfo info;
        // The record is built in a local, so out stays untouched unless the title matches.
        if (!describe(d, w, &info) || info.title != title) return false;
        *out = info;
        return true;
      },
      0);
}

bool sendDeleteWindow(unsigned long window) {
  Connection c;
  if (!c.get()) return false;
  XSetErrorHandler(ignoreErrors);
  Display* d = c.get();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // A nonzero status doesn't mean that the window will close.
  const Status sent = XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
  return sent != 0;
}

} // namespace x11capture
