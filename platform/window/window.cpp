// The window layer (see window.h): the mode decision, the main window and the pump.
//
// [SECTION] Mode
// [SECTION] Window
// [SECTION] Messages

#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "platform/quit_signal.h"

namespace {

// [SECTION] Mode

int32_t g_mode = WINDOW_MODE_UNDECIDED;
bool g_videoStarted = false; // this layer started SDL's video subsystem
char g_driver[32] = "";

bool environmentSaysHeadless() {
  const char* v = std::getenv("PELLMORA_HEADLESS");
  return v && *v && std::strcmp(v, "0") != 0;
}

// Windowed runs show fatal messages in a box as well as on stderr.
void fatalBox(const char* text, const char* caption) {
  platformFatalDefaultHook()(text, caption);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

bool startVideo() {
  // The shell's own SIGINT/SIGTERM handlers stay in charge.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The X11 window class the desktop groups the game's windows by; SDL's X11 driver reads
  // it from the environment when its video starts.
  setenv("SDL_VIDEO_X11_WMCLASS", "Kov Game", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  g_videoStarted = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  std::snprintf(g_driver, sizeof g_driver, "%s", driver ? driver : "");
  return true;
}

void stopVideo() {
  if (g_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoStarted = false;
  g_driver[0] = 0;
}

void decide() {
  if (g_mode != WINDOW_MODE_UNDECIDED) return;
  if (environmentSaysHeadless() || !startVideo()) {
    g_mode = WINDOW_MODE_HEADLESS;
    return;
  }
  // "dummy" and "offscreen" show nothing to anyone.
  if (std::strcmp(g_driver, "dummy") == 0 || std::strcmp(g_driver, "offscreen") == 0) {
    stopVideo();
    g_mode = WINDOW_MODE_HEADLESS;
    return;
  }
  g_mode = WINDOW_MODE_WINDOWED;
  // PELLMORA_FATAL_TO_STDERR=1 (scripted windowed runs): no box that could block.
  const char* toStderr = std::getenv("PELLMORA_FATAL_TO_STDERR");
  if (toStderr && std::strcmp(toStderr, "1") == 0) return;
  const PlatformFatalHook previous = platformSetFatalHook(fatalBox);
  // Someone (a test) installed a hook of their own: it stays.
  if (previous != platformFatalDefaultHook()) platformSetFatalHook(previous);
}

// [SECTION] Window

SDL_Window* g_window = nullptr;
int32_t g_toggleMouseCursor = 0;
bool g_leaveTracked = false;

// [SECTION] Messages

WindowListener g_listeners[WINDOW_LISTENERS_MAX] = {};
int32_t g_listenerCount = 0;
WindowFocusHooks g_focus{};
bool g_quitLatched = false;
bool g_activationOwed = false;

void focusGained() {
  if (g_focus.gained) g_focus.gained();
}
void focusLost() {
  if (g_focus.lost) g_focus.lost();
}

void windowEvent(const SDL_WindowEvent& e) {
  if (!g_window || e.windowID != SDL_GetWindowID(g_window)) return;
  switch (e.event) {
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    SDL_ShowCursor(SDL_ENABLE);
    focusGained();
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    SDL_ShowCursor(SDL_ENABLE);
    focusLost();
    break;
  case SDL_WINDOWEVENT_MINIMIZED: focusLost(); break;
  case SDL_WINDOWEVENT_RESTORED:
  case SDL_WINDOWEVENT_MAXIMIZED: focusGained(); break;
  default: break;
  }
}

void handle(const SDL_Event& event) {
  switch (event.type) {
  case SDL_WINDOWEVENT: windowEvent(event.window); break;
  case SDL_MOUSEMOTION:
    // The first move over the window starts leave tracking; with TOGGLE_MOUSE_CURSOR
    // it also hides the cursor. Later moves change nothing.
    if (!g_leaveTracked && g_window) {
      g_leaveTracked = true;
      if (g_toggleMouseCursor > 0) SDL_ShowCursor(SDL_DISABLE);
    }
    break;
  case SDL_DROPFILE:
  case SDL_DROPTEXT:
    // Read and not used; the text is ours to free.
    SDL_free(event.drop.file);
    break;
  default: break;
  }
}

} // namespace

// [SECTION] Mode

int32_t windowIsHeadless() {
  decide();
  return g_mode == WINDOW_MODE_HEADLESS ? 1 : 0;
}

int32_t windowHeadlessQuery() { return windowIsHeadless(); }

int32_t windowForceMode(int32_t mode) {
  switch (mode) {
  case WINDOW_MODE_UNDECIDED:
    windowDestroy();
    stopVideo();
    g_mode = WINDOW_MODE_UNDECIDED;
    return 1;
  case WINDOW_MODE_HEADLESS:
    windowDestroy();
    stopVideo();
    g_mode = WINDOW_MODE_HEADLESS;
    return 1;
  case WINDOW_MODE_WINDOWED:
    if (!g_videoStarted && !startVideo()) {
      g_mode = WINDOW_MODE_UNDECIDED;
      return 0;
    }
    g_mode = WINDOW_MODE_WINDOWED;
    return 1;
  default: return 0;
  }
}

void windowProcessShutdown() {
  windowForceMode(WINDOW_MODE_UNDECIDED);
  SDL_Quit();
}

const char* windowVideoDriver() { return g_mode == WINDOW_MODE_WINDOWED ? g_driver : ""; }

// [SECTION] Window

SDL_Window* windowCreate(const WindowCreateDesc& desc, int32_t* errorNumber, const char** why) {
  if (errorNumber) *errorNumber = 0;
  if (why) *why = "";
  if (windowIsHeadless() || g_window) {
    if (errorNumber) *errorNumber = 1;
    if (why) *why = g_window ? "the main window exists already" : "this run is headless";
    return nullptr;
  }
  errno = 0;
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (desc.fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
  SDL_Window* window = SDL_CreateWindow("Tarnwell Engine", desc.x, desc.y, desc.width, desc.height, flags);
  if (!window) {
    if (errorNumber) *errorNumber = errno ? errno : 1;
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  if (desc.fullscreen) {
    SDL_DisplayMode mode{};
    mode.format = SDL_PIXELFORMAT_ABGR8888;
    mode.w = desc.mode.width;
    mode.h = desc.mode.height;
    mode.refresh_rate = desc.mode.refreshDenominator ? static_cast<int>(desc.mode.refreshNumerator / desc.mode.refreshDenominator) : 0;
    // SDL picks the closest mode it has; a refusal leaves the desktop mode.
    SDL_SetWindowDisplayMode(window, &mode);
  }
  SDL_SetWindowTitle(window, "Pellmora");
  SDL_DisableScreenSaver();
  if (desc.hideCursor) SDL_ShowCursor(SDL_DISABLE);
  g_window = window;
  g_toggleMouseCursor = desc.toggleMouseCursor;
  g_leaveTracked = false;
  return window;
}

void windowOpenHeadless() { focusGained(); }

void windowShow() {
  if (g_window) SDL_ShowWindow(g_window);
}

void windowDestroy() {
  if (!g_window) return;
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
}

SDL_Window* windowMain() { return g_window; }

// [SECTION] Messages

int32_t windowAddListener(WindowListener listener) {
  if (!listener) return 0;
  for (int32_t i = 0; i < g_listenerCount; ++i)
    if (g_listeners[i] == listener) return 1;
  if (g_listenerCount >= WINDOW_LISTENERS_MAX) return 0;
  g_listeners[g_listenerCount++] = listener;
  return 1;
}

void windowRemoveListener(WindowListener listener) {
  for (int32_t i = 0; i < g_listenerCount; ++i) {
    if (g_listeners[i] != listener) continue;
    for (int32_t j = i + 1; j < g_listenerCount; ++j) g_listeners[j - 1] = g_listeners[j];
    g_listeners[--g_listenerCount] = nullptr;
    return;
  }
}

void windowClearListeners() {
  for (WindowListener& l : g_listeners) l = nullptr;
  g_listenerCount = 0;
}

void windowSetFocusHooks(const WindowFocusHooks* hooks) { g_focus = hooks ? *hooks : WindowFocusHooks{}; }

int32_t windowPumpMessages() {
  // SDL's queue exists once any subsystem that has events is up (video, input, audio).
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      // The quit is taken, not handed on; the rest of the queue waits for the next pump.
      if (event.type == SDL_QUIT) {
        g_quitLatched = true;
        break;
      }
      for (int32_t i = 0; i < g_listenerCount; ++i) g_listeners[i](&event);
      handle(event);
    }
  }
  if (g_activationOwed) {
    g_activationOwed = false;
    // Nothing else would report it: headless there are no window events, and a window
    // that kept its focus sends none.
    if (g_mode == WINDOW_MODE_HEADLESS || (g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS)))
      focusGained();
  }
  if (platformQuitSignalled()) g_quitLatched = true;
  return g_quitLatched ? 0 : 1;
}

void windowRequestActivation() { g_activationOwed = true; }

void windowLatchQuit() { g_quitLatched = true; }
int32_t windowQuitLatched() { return g_quitLatched ? 1 : 0; }
void windowClearQuit() { g_quitLatched = false; }
