// The renderer's device: the display list and the choice of display and mode, the main
// window (or the headless stand-in), the graphics device with its back buffer and depth
// texture, the per-frame scratch memory, and the render thread (render_thread.h).
//
//  - renderDeviceCreate runs once, from graphics start-up, on the main thread. Whatever
//    it cannot have (an adapter, a display mode, the window, the device or its back
//    buffer, the render thread) shows its message through platformFatalMessage and ends
//    the process with exit code 1.
//  - Afterwards the main thread holds the device's context except while the render
//    thread has the turn (render_thread.h).
//  - renderDeviceShutdown (application shut-down, main thread, holding the context)
//    joins the render thread, releases everything in reverse order and the window.
//
// [SECTION] Displays   RenderAdapter, DisplayChoice, renderEnumerateDisplays, renderChooseDisplayMode
// [SECTION] Device     renderDeviceCreate, renderDeviceShutdown, the back buffer
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

// [SECTION] Displays

constexpr int32_t RENDER_DISPLAY_NAME_UNITS = 100;
constexpr int32_t RENDER_DRIVER_HARDWARE = 1;

// One way to present on one output: the device formats 28 or 29 of the output's modes.
struct DisplayChoice {
  int32_t adapter;    // the adapter number
  int32_t driverType; // RENDER_DRIVER_HARDWARE
  uint32_t format;    // 28 or 29
  int32_t windowed;   // 1 when the run was not full screen at enumeration
  int32_t output;     // index into the adapter's outputs
  // Sample counts and their highest quality levels: always {1} and {0} here.
  int32_t msaaCount;
  int32_t msaaCounts[1];
  int32_t msaaQualities[1];
};

struct RenderAdapter {
  int32_t number;  // in enumeration order, from 0
  WindowAdapter info;
  // The description, with " (#n)" appended when another adapter has the same one.
  char16_t name[RENDER_DISPLAY_NAME_UNITS];
  std::vector<DisplayChoice> choices;
};

// Enumerates the displays (windowEnumerateDisplays) into the renderer's adapter list:
// an adapter is kept when its probe succeeded and it has an output and a choice.
// fullscreen: the run's full-screen decision (outputs without modes give no choice
// then). Returns the number of adapters kept.
int32_t renderEnumerateDisplays(int32_t fullscreen);
// The list of the last enumeration.
const std::vector<RenderAdapter>& renderDisplayAdapters();

struct DisplayModeChoice {
  const RenderAdapter* adapter;
  const DisplayChoice* choice;
  int32_t modeIndex;  // into the choice's output modes
  int32_t width;
  int32_t height;
  float refreshHz;
  int32_t primary;    // 1 when the output is the primary monitor
};

// Chooses a display choice and mode over the last enumeration: the size looked for is
// renderChooseResolution's when both are set, else the output's desktop size (any size
// with anySize). Higher refresh wins, the primary monitor wins over others, adapters with
// less dedicated video memory than the chosen one are skipped, stretched modes never
// count. 1 with *out filled (and the best refresh rate set); 0 when none (the best
// refresh rate is then 0).
int32_t renderChooseDisplayMode(int32_t anySize, DisplayModeChoice* out);
// The refresh rate of the last choice, in Hz (0 when none was found).
float renderBestRefreshRate();
// The desktop size: the primary output's until a choice is made, then the chosen
// output's desktop rectangle.
void renderDesktopSize(int32_t* width, int32_t* height);
// The choice the device was created with (null before renderDeviceCreate).
const DisplayModeChoice* renderCurrentDisplayChoice();

// [SECTION] Device

// See the top. Main thread, once.
void renderDeviceCreate();
// See the top. Nothing when no device was created.
void renderDeviceShutdown();
// 1 between renderDeviceCreate and renderDeviceShutdown.
int32_t renderDeviceExists();

// The back buffer: a colour target of the device layer with a 32-bit float depth texture
// of the same size.
struct RenderBackBuffer {
  ClGfxTexture2D* colour;
  ClGfxRenderTargetView* colourView;
  ClGfxTexture2D* depth;
  ClGfxShaderResourceView* depthView;   // R32_FLOAT
  ClGfxDepthStencilView* depthTarget;   // D32_FLOAT
  int32_t width;
  int32_t height;
};
const RenderBackBuffer& renderBackBuffer();
// Binds the back buffer with its depth and a viewport over all of it (render thread or the
// turn holder).
void renderBindBackBuffer();

// The window's client position and size as created (windowed), for diagnosis.
struct RenderWindowPlacement {
  int32_t x, y, width, height;
  int32_t fullscreen;
};
const RenderWindowPlacement& renderWindowPlacement();
