// The display list: SDL's displays while windowed, the fake list headless.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/window.h"

namespace {

// Kept apart from the list itself so that an empty fake list still counts as set and yields no
// adapters.
bool g_fakeSet = false;
WindowDisplayList g_fake;

void setDescription(WindowAdapter& adapter, const char* text) {
  size_t i = 0;
  // Stops after 127 characters so that the second loop always writes at least one terminator. The
  // cast keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; text[i] && i + 1 < WINDOW_DESCRIPTION_UNITS; ++i) adapter.description[i] = static_cast<unsigned char>(text[i]);
  for (; i < WINDOW_DESCRIPTION_UNITS; ++i) adapter.description[i] = 0;
}

void sdlDisplays(WindowDisplayList* out) {
  const int count = SDL_GetNumVideoDisplays();
  if (count <= 0) return;
  WindowAdapter adapter{};
  char text[WINDOW_DESCRIPTION_UNITS];
  SDL_snprintf(text, sizeof text, "SDL %s video", windowVideoDriver());
  setDescription(adapter, text);
  adapter.dedicatedVideoMemory = 0;
  // A 3.3 core context is asked for when the device is made; a refusal there shows the
  // adapter message.
  adapter.probeOk = 1;
  for (int d = 0; d < count; ++d) {
    WindowOutput output{};
    output.display = d;
    SDL_Rect bounds{};
    // A display whose bounds cannot be read is dropped, so an output's position in the list may
    // differ from its display index.
    if (SDL_GetDisplayBounds(d, &bounds) != 0) continue;
    output.desktopX = bounds.x;
    output.desktopY = bounds.y;
    output.desktopWidth = bounds.w;
    output.desktopHeight = bounds.h;
    output.attachedToDesktop = 1;
    output.rotation = WINDOW_ROTATION_IDENTITY;
    output.primary = d == 0 ? 1 : 0;
    const int modes = SDL_GetNumDisplayModes(d);
    // An error gives a negative count, which skips the loop and leaves the output listed without
    // modes.
    for (int m = 0; m < modes; ++m) {
      SDL_DisplayMode mode{};
      if (SDL_GetDisplayMode(d, m, &mode) != 0) continue;
      // A driver that does not know the refresh reports 0: taken as 60 Hz.
      const uint32_t hz = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 60u;
      output.modes.push_back(WindowDisplayMode{mode.w, mode.h, hz, 1, WINDOW_FORMAT_R8G8B8A8_UNORM, WINDOW_SCALING_UNSPECIFIED});
    }
    adapter.outputs.push_back(std::move(output));
  }
  out->push_back(std::move(adapter));
}

} // namespace

WindowDisplayList windowDefaultFakeDisplays() {
  WindowAdapter adapter{};
  setDescription(adapter, "Headless");
  adapter.probeOk = 1;
  WindowOutput output{};
  output.desktopWidth = 1920;
  output.desktopHeight = 1080;
  output.attachedToDesktop = 1;
  output.rotation = WINDOW_ROTATION_IDENTITY;
  output.primary = 1;
  output.modes.push_back(WindowDisplayMode{1920, 1080, 60, 1, WINDOW_FORMAT_R8G8B8A8_UNORM, WINDOW_SCALING_UNSPECIFIED});
  adapter.outputs.push_back(output);
  return WindowDisplayList{adapter};
}

void windowSetFakeDisplays(const WindowDisplayList* list) {
  g_fakeSet = list != nullptr;
  // The list is copied, so the caller may free or change its own afterwards.
  g_fake = list ? *list : WindowDisplayList{};
}

void windowEnumerateDisplays(WindowDisplayList* out) {
  // Cleared first because sdlDisplays only appends, and returns without touching the list when SDL
  // reports no display.
  out->clear();
  // This call may itself decide the mode and start SDL's video, so it has to come before the SDL
  // display queries.
  if (windowIsHeadless()) {
    *out = g_fakeSet ? g_fake : windowDefaultFakeDisplays();
    return;
  }
  sdlDisplays(out);
}
