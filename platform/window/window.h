// The window layer: whether this run has a display, the display list, the one main
// window, and the message pump with its listener list. SDL2 under it.
//
//  - Headless or windowed is decided once per process (windowIsHeadless): headless when
//    PELLMORA_HEADLESS=1, or when SDL's video starts no real display driver (it does not
//    start, or only its "dummy" or "offscreen" driver does). Windowed leaves SDL's video
//    up on the main thread; headless shuts it again. Windowed runs show fatal messages
//    in a box too, unless PELLMORA_FATAL_TO_STDERR=1 (scripted runs: stderr only).
//  - Displays (windowEnumerateDisplays): windowed, one adapter whose outputs are SDL's
//    displays (display 0 primary, every mode format 28, a refresh of 0 read as 60 Hz);
//    headless, a fake list: one primary 1920 x 1080 output at 60 Hz unless a test set
//    its own (windowSetFakeDisplays).
//  - Messages: windowPumpMessages drains SDL's queue and hands every event to each
//    listener in the order they were added (input and audio add theirs: one poll loop
//    for all). SDL_QUIT and the shell's quit signals latch a quit that every later pump
//    reports, so a close taken while the renderer waits is never lost.
//  - Focus: activation and restore call the focus hooks' gained, deactivation and
//    minimise their lost (the audio manager's handlers, installed by the shell); a
//    headless run counts as focused from windowOpenHeadless on.
//  - Threads: every call here is main-thread only. The GL context calls of the window
//    (swap, swap interval) are the device layer's and belong to whoever holds the turn.
//
// [SECTION] Mode        windowIsHeadless, windowHeadlessQuery, windowForceMode
// [SECTION] Displays    WindowDisplayMode, WindowOutput, WindowAdapter, windowEnumerateDisplays
// [SECTION] Window      windowCreate, windowOpenHeadless, windowDestroy, windowMain
// [SECTION] Messages    windowAddListener, windowSetFocusHooks, windowPumpMessages, the quit latch
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

// [SECTION] Mode

enum WindowMode : int32_t {
  WINDOW_MODE_UNDECIDED = 0,
  WINDOW_MODE_HEADLESS = 1,
  WINDOW_MODE_WINDOWED = 2,
};

// 1 headless, 0 windowed. The first call decides (and may start SDL's video).
int32_t windowIsHeadless();
// The same answer in the shape of the audio engine's headless query.
int32_t windowHeadlessQuery();
// Tests and tools: makes the decision instead (WINDOW_MODE_WINDOWED starts SDL's video on
// whatever driver SDL_VIDEODRIVER names, the offscreen one included); UNDECIDED forgets
// it, shutting SDL's video down when this layer started it. 1, or 0 when windowed was
// asked and SDL's video does not start (the mode stays undecided).
int32_t windowForceMode(int32_t mode);
// Process end, after every user of SDL (audio, input, the window) has stopped: forgets the
// decision and quits SDL whole, which also frees what its subsystems keep per process.
void windowProcessShutdown();
// The name of SDL's video driver while windowed, else "".
const char* windowVideoDriver();

// [SECTION] Displays

// The scaling of a mode: stretched modes are never chosen.
enum WindowModeScaling : int32_t {
  WINDOW_SCALING_UNSPECIFIED = 0,
  WINDOW_SCALING_CENTERED = 1,
  WINDOW_SCALING_STRETCHED = 2,
};

// Output rotations: only unspecified and identity outputs get display choices.
enum WindowRotation : int32_t {
  WINDOW_ROTATION_UNSPECIFIED = 0,
  WINDOW_ROTATION_IDENTITY = 1,
  WINDOW_ROTATION_ROTATE90 = 2,
  WINDOW_ROTATION_ROTATE180 = 3,
  WINDOW_ROTATION_ROTATE270 = 4,
};

constexpr uint32_t WINDOW_FORMAT_R8G8B8A8_UNORM = 28;
constexpr int32_t WINDOW_DESCRIPTION_UNITS = 128;

struct WindowDisplayMode {
  int32_t width;
  int32_t height;
  uint32_t refreshNumerator; // Hz = numerator / denominator
  uint32_t refreshDenominator;
  uint32_t format;           // a device format number (28 for every SDL mode)
  int32_t scaling;           // WindowModeScaling
};

struct WindowOutput {
  int32_t display;           // SDL's display index (fake lists: their own numbering)
  int32_t desktopX;          // the output's desktop rectangle, in global coordinates
  int32_t desktopY;
  int32_t desktopWidth;
  int32_t desktopHeight;
  int32_t attachedToDesktop; // 1
  int32_t rotation;          // WindowRotation
  int32_t primary;           // 1 for the primary monitor
  std::vector<WindowDisplayMode> modes;
};

struct WindowAdapter {
  char16_t description[WINDOW_DESCRIPTION_UNITS]; // terminated
  uint64_t dedicatedVideoMemory;                  // bytes (0 when unknown)
  int32_t probeOk;                                // 1: a 3.3 core context can be made
  std::vector<WindowOutput> outputs;
};

using WindowDisplayList = std::vector<WindowAdapter>;

// The adapters of this run (see the top). Windowed with SDL reporting no display: empty.
void windowEnumerateDisplays(WindowDisplayList* out);
// Replaces the headless list (copied); null restores the default one.
void windowSetFakeDisplays(const WindowDisplayList* list);
// The default headless list: one adapter "Headless", one primary 1920 x 1080 output at
// (0, 0) with one 60 Hz mode.
WindowDisplayList windowDefaultFakeDisplays();

// [SECTION] Window

struct WindowCreateDesc {
  int32_t x;          // the outer position in global coordinates
  int32_t y;
  int32_t width;      // client size (the frame belongs to the window manager)
  int32_t height;
  int32_t fullscreen; // 1: SDL_WINDOW_FULLSCREEN with `mode`
  WindowDisplayMode mode;
  int32_t hideCursor; // full screen hides the cursor
  int32_t toggleMouseCursor; // TOGGLE_MOUSE_CURSOR above 0: the first mouse move hides it
};

// Creates the main window with an OpenGL surface: titled "Tarnwell Engine", then
// "Pellmora"; X11 class "Kov Game"; the screen saver off. Windowed mode only, main
// thread. Returns the window, or null with *errorNumber set (errno when SDL left one,
// else 1) and SDL's reason in why (may be null).
SDL_Window* windowCreate(const WindowCreateDesc& desc, int32_t* errorNumber, const char** why);
// The headless stand-in for a window: focus is gained at once (the focus hooks' gained
// runs) and pumps read no window events.
void windowOpenHeadless();
// Shows the window (after the device exists).
void windowShow();
// Destroys the main window (nothing when there is none). Main thread.
void windowDestroy();
// The main window, or null (headless, or before windowCreate).
SDL_Window* windowMain();

// [SECTION] Messages

// One listener sees every event the pump takes (SDL_QUIT excepted: it only latches the
// quit), before the window layer acts on it. SDL owns the event; a listener must not keep pointers into it.
using WindowListener = void (*)(const SDL_Event* event);
constexpr int32_t WINDOW_LISTENERS_MAX = 8;
// 1 added (or already listed); 0 when the list is full or listener is null.
int32_t windowAddListener(WindowListener listener);
void windowRemoveListener(WindowListener listener);
void windowClearListeners();

struct WindowFocusHooks {
  void (*gained)() = nullptr; // activated, restored
  void (*lost)() = nullptr;   // deactivated, minimised
};
// Copied; null clears.
void windowSetFocusHooks(const WindowFocusHooks* hooks);

// The next pump reports one activation (the focus hooks' gained) when the run is headless
// or the window has the input focus: the FrontEnd mode cleared the focus flag it sets.
void windowRequestActivation();
// Drains the queue. 0 once a quit is latched (SDL_QUIT taken now or earlier, or the quit
// signals), else 1. Dropped files are freed (SDL owns them).
int32_t windowPumpMessages();
// The latch: set by SDL_QUIT and by windowLatchQuit; only windowClearQuit forgets it.
void windowLatchQuit();
int32_t windowQuitLatched();
void windowClearQuit();
