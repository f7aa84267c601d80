// The card scene: four opaque "sh_blend_color" quads, one on each composition path that a
// frame can take to the screen, placed in their canvases with flags 9/9 (x, y, w, h):
//   "FULL"   layer 2600  (0, 0, 1920, 1080)   0xFF2040C0  list 6, behind everything
//   "ZV"     layer 100   (0, 0, 160, 112)     0xFFE02020  the 4:3 stage picture
//   "FULL"   layer 2750  (96, 864, 288, 144)  0xFF20C040  list 8, over the stage picture
//   "ZVWide" layer 1850  (0, 212, 398, 12)    0xFFF0F0F0  the wide stage picture, on top
// framecap draws it and the composition tests compute the expected frame from it.
#pragma once

#include <cstdint>

namespace framecap {

struct CardQuad {
  const char* canvas;
  uint16_t layer;
  float x, y, width, height;
  uint32_t colour; // 0xAARRGGBB
};

inline constexpr CardQuad CARD_QUADS[4] = {
    {"FULL", 2600, 0.0f, 0.0f, 1920.0f, 1080.0f, 0xFF2040C0u},
    {"ZV", 100, 0.0f, 0.0f, 160.0f, 112.0f, 0xFFE02020u},
    {"FULL", 2750, 96.0f, 864.0f, 288.0f, 144.0f, 0xFF20C040u},
    {"ZVWide", 1850, 0.0f, 212.0f, 398.0f, 12.0f, 0xFFF0F0F0u},
};

// Main thread, graphics started, before the frame is handed over: the four quads placed
// and added to the draw list. Returns the number added (4; fewer when the binding or a
// canvas is missing).
int32_t cardSceneAdd();

} // namespace framecap
