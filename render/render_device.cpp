// renderDeviceCreate and renderDeviceShutdown: the window, the device, the back buffer,
// the render thread.
//
// Changes from the design this follows, each pinned by a test:
//  - A device, window, back buffer or depth texture that cannot be made (a forced size
//    past the device's limit included) shows the adapter message and exits 1; nothing
//    was checked before.
//  - Render thread or events that cannot be had show a message before the exit.
//  - HARD_FORCED_WINDOW_DIVISOR values of 0 or less are ignored (they divided unsigned).

#include "render/render_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/concurrency/lock.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "render/frame_compose.h"
#include "render/graphics_startup.h"
#include "render/render_device_internal.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/render_thread.h"

namespace {

int32_t defaultFactory(SDL_Window* window, const GfxCreateDesc& desc, GfxDeviceSet* set, char* error, size_t errorSize) {
  return window ? gfxCreateWindowed(window, desc, set, error, errorSize) : gfxCreateHeadless(desc, set, error, errorSize);
}

RenderDeviceFactory g_factory = defaultFactory;
bool g_exists = false;
GfxDeviceSet g_set{};
RenderBackBuffer g_back{};
DisplayModeChoice g_choice{};
RenderWindowPlacement g_placement{};
PlatformMutex* g_renderLock = nullptr;

template <typename T>
void releaseRef(T*& object) {
  if (object) object->release();
  object = nullptr;
}

void releaseBackBuffer() {
  releaseRef(g_back.depthTarget);
  releaseRef(g_back.depthView);
  releaseRef(g_back.depth);
  releaseRef(g_back.colourView);
  releaseRef(g_back.colour);
  g_back = RenderBackBuffer{};
}

// A device that cannot be had: the reason on stderr, the adapter message, exit 1.
[[noreturn]] void deviceFailed(const char* reason) {
  std::fprintf(stderr, "Pellmora: the graphics device cannot be made: %s\n", reason);
  std::fflush(stderr);
  renderShowNoDisplayMessage();
  renderFatalExit();
}

bool makeBackBuffer(int32_t width, int32_t height) {
  g_back.width = width;
  g_back.height = height;
  g_back.colour = g_set.swapChain->getBuffer(0);
  if (!g_back.colour) return false;
  g_back.colourView = g_set.device->createRenderTargetView(g_back.colour, nullptr);
  GfxTexture2DDesc depth{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 1, GFX_FORMAT_R32_TYPELESS, {1, 0},
                         GFX_USAGE_DEFAULT, GFX_BIND_DEPTH_STENCIL | GFX_BIND_SHADER_RESOURCE, 0, 0};
  g_back.depth = g_set.device->createTexture2D(depth, nullptr);
  if (!g_back.colourView || !g_back.depth) return false;
  const GfxShaderResourceViewDesc srv{GFX_FORMAT_R32_FLOAT, GFX_SRV_DIMENSION_TEXTURE2D, 0, 1};
  const GfxDepthStencilViewDesc dsv{GFX_FORMAT_D32_FLOAT, GFX_DSV_DIMENSION_TEXTURE2D, 0, 0};
  g_back.depthView = g_set.device->createShaderResourceView(g_back.depth, &srv);
  g_back.depthTarget = g_set.device->createDepthStencilView(g_back.depth, &dsv);
  return g_back.depthView && g_back.depthTarget;
}

} // namespace

void renderSetDeviceFactory(RenderDeviceFactory factory) { g_factory = factory ? factory : defaultFactory; }

const RenderBackBuffer& renderBackBuffer() { return g_back; }
const DisplayModeChoice* renderCurrentDisplayChoice() { return g_exists ? &g_choice : nullptr; }
const RenderWindowPlacement& renderWindowPlacement() { return g_placement; }
int32_t renderDeviceExists() { return g_exists ? 1 : 0; }

void renderBindBackBuffer() {
  ClGfxContext* context = renderGfx().context;
  if (!context || !g_back.colourView) return;
  ClGfxRenderTargetView* view = g_back.colourView;
  context->omSetRenderTargets(1, &view, g_back.depthTarget);
  const GfxViewport viewport{0, 0, static_cast<float>(g_back.width), static_cast<float>(g_back.height), 0, 1};
  context->rsSetViewports(1, &viewport);
  renderGfx().targetBound = 0;
}

void renderDeviceCreate() {
  if (g_exists) return;
  // 1. The render lock. The desktop size is the primary output's until step 5.
  if (!lockCreate(&g_renderLock)) g_renderLock = nullptr; // frames then run unlocked: one thread draws
  renderSetLock(g_renderLock);

  // 2. Forced size: the project settings, then -w and -h (which win here).
  int32_t forcedWidth = settingsGetInt("HARD_FORCED_WIDTH", 0) > 0 ? settingsGetInt("HARD_FORCED_WIDTH", 0) : -1;
  int32_t forcedHeight = settingsGetInt("HARD_FORCED_HEIGHT", 0) > 0 ? settingsGetInt("HARD_FORCED_HEIGHT", 0) : -1;
  if (const CmdlineParsedOption* w = cmdlineFindOption("-w")) forcedWidth = w->args[0].asInt;
  if (const CmdlineParsedOption* h = cmdlineFindOption("-h")) forcedHeight = h->args[0].asInt;

  // 3. Displays.
  const int32_t fullscreen = renderIsFullscreen();
  if (renderEnumerateDisplays(fullscreen) == 0) {
    renderShowNoAdapterMessage();
    renderFatalExit();
  }
  // 4. The display choice: the size looked for, then (windowed) any size.
  if (!renderChooseDisplayMode(0, &g_choice) && (fullscreen || !renderChooseDisplayMode(1, &g_choice))) {
    renderShowNoDisplayMessage();
    renderFatalExit();
  }
  // 5. The chosen output's desktop; the back buffer.
  const WindowOutput& output = g_choice.adapter->info.outputs[static_cast<size_t>(g_choice.choice->output)];
  renderSetDesktopSize(output.desktopWidth, output.desktopHeight);
  int32_t width = g_choice.width, height = g_choice.height;
  if (!fullscreen) {
    width = std::min(width, output.desktopWidth);
    height = std::min(height, output.desktopHeight);
  }
  if (forcedWidth > 0) width = forcedWidth;
  if (forcedHeight > 0) height = forcedHeight;

  // 7. Window size: the client area is the back buffer (the frame is the window
  // manager's, so DO_NOT_ADJUST_WINDOW changes nothing), divided by a positive divisor.
  int32_t windowWidth = width, windowHeight = height;
  const int32_t divisor = settingsGetInt("HARD_FORCED_WINDOW_DIVISOR", 0);
  if (divisor > 0) {
    windowWidth = std::max(1, windowWidth / divisor);
    windowHeight = std::max(1, windowHeight / divisor);
  }
  // 8. Position on the chosen output.
  int32_t x = 0, y = 0;
  if (settingsGetInt("RESOLUTION", 0) != 0) {
    x = output.desktopWidth / 2 - windowWidth / 2;
    y = settingsGetInt("INITIAL_WINDOW_Y_POS", 0);
  } else {
    x = std::max(0, output.desktopWidth / 2 - windowWidth / 2);
    y = std::max(0, (output.desktopHeight / 2 - windowHeight / 2) / 2);
  }
  if (fullscreen) x = y = 0;
  g_placement = RenderWindowPlacement{output.desktopX + x, output.desktopY + y, windowWidth, windowHeight, fullscreen};

  // 9, 10. The window (titled "Pellmora" once made), or the headless stand-in.
  SDL_Window* window = nullptr;
  if (!windowIsHeadless()) {
    WindowCreateDesc desc{};
    desc.x = g_placement.x;
    desc.y = g_placement.y;
    desc.width = windowWidth;
    desc.height = windowHeight;
    desc.fullscreen = fullscreen;
    desc.mode = output.modes[static_cast<size_t>(g_choice.modeIndex)];
    desc.hideCursor = fullscreen;
    desc.toggleMouseCursor = settingsGetInt("TOGGLE_MOUSE_CURSOR", 0);
    int32_t errorNumber = 0;
    const char* why = nullptr;
    window = windowCreate(desc, &errorNumber, &why);
    if (!window) {
      std::fprintf(stderr, "Pellmora: the window cannot be made: %s\n", why ? why : "");
      renderShowMessage("MB_DIRECTX_FAILED_TO_CREATE_MAIN_WIN", "MB_DIRECTX_ISSUE_TITLE",
                        "The main window could not be created (error %d).", "DirectX Issue", errorNumber);
      renderFatalExit();
    }
  }

  // 11-14. The device, its back buffer and depth texture, bound with a viewport.
  char error[256] = "";
  const GfxCreateDesc create{static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)),
                             g_choice.choice->format, 0};
  if (width <= 0 || height <= 0) deviceFailed("the back buffer size is not positive");
  if (!g_factory(window, create, &g_set, error, sizeof error)) deviceFailed(error);
  if (!makeBackBuffer(width, height)) {
    releaseBackBuffer();
    gfxDestroy(&g_set);
    deviceFailed("the back buffer or its depth texture could not be made");
  }
  renderGfxSet(g_set, static_cast<float>(width), static_cast<float>(height));
  renderTargetSetBackBuffer(g_back.colourView, g_back.depthTarget);
  renderStateReset();
  renderBindTargetGroup(nullptr);
  g_exists = true;

  // 15. The render thread and its events.
  renderThreadSetDevice(g_set.device);
  if (!renderThreadStart()) {
    renderShowMessage("", "", "The render thread or its events could not be created.", "Fatal error");
    renderFatalExit();
  }
  // 16. Show the window; the back-buffer size is known to every pass (renderGfx).
  // The composition targets; a missing one only skips its passes.
  if (!compositionTargetsCreate()) std::fprintf(stderr, "Pellmora: a composition target could not be made\n");
  windowShow();
  if (!window) windowOpenHeadless();
  // 17. The per-frame scratch blocks.
  if (!renderScratchCreate()) {
    renderShowMessage("", "", "The renderer's frame memory could not be allocated.", "Out of Memory");
    renderFatalExit();
  }
  // 18. Raw mouse input has no counterpart here. VSYNC is made when absent.
  if (!settingsFind("NOVSYNC")) engineVarGet("VSYNC");
}

void renderDeviceShutdown() {
  if (!g_exists) return;
  renderThreadStop();
  renderSetDeviceReady(0);
  compositionTargetsDestroy();
  graphicsFrameTextureRelease();
  renderScratchRelease();
  renderTargetSetBackBuffer(nullptr, nullptr);
  renderBindTargetGroup(nullptr);
  releaseBackBuffer();
  renderStateReset();
  renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
  if (g_set.context) g_set.context->flush();
  gfxDestroy(&g_set);
  windowDestroy();
  renderSetLock(nullptr);
  lockRelease(&g_renderLock);
  g_choice = DisplayModeChoice{};
  renderDisplaysRelease();
  g_placement = RenderWindowPlacement{};
  g_exists = false;
  graphicsStartupForget();
}
