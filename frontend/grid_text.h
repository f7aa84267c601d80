// The front end's grid-font text: a bitmap font of 65 cells (codes 32..96) in two colour
// rows (0 blue, 1 yellow), drawn as one sprite-batch quad per UTF-16 unit.
//  - Letters a..z draw as A..Z. Every other unit outside 32..96 draws a blank cell
//    (gridFontCell gives -1): its quad is there, with alpha 0, so the count stays n.
//  - A backslash followed by "n" breaks the line: both draw as blank cells.
//  - The builders write quads into the caller's vertex array (4 vertices a unit) and
//    allocate nothing; the renderers reserve the quads in the sprite batch.
// Main thread only (the sprite batch itself may be reserved from any thread).
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;
struct SpriteVertex;

constexpr int32_t GRID_FONT_FIRST = 32;
constexpr int32_t GRID_FONT_CELLS = 65;
constexpr float GRID_TEXT_DEFAULT_MAX_WIDTH = 19200.0f;
constexpr float GRID_TEXT_Z = -500.0f;

// The font cell of a unit after upper-casing (0..64), or -1 for a blank cell. The one
// rule both the HD frame's grid text and the front end's follow.
int32_t gridFontCell(char16_t unit);

// Where the font image lies in its texture. An atlas may store an image trimmed of its
// empty borders: left..bottom span the whole (untrimmed) 520 x 16 grid, clip* the part
// the texture holds. A cell's quad covers only its stored part, so nothing outside the
// image is ever sampled; for an untrimmed image both rectangles are the entry's.
struct GridFontUv {
  float left, right, top, bottom;
  float clipLeft, clipRight, clipTop, clipBottom;
};
// The font rectangles of an atlas entry's fields (u0, v0, u1, v1, the stored width and
// height, the full width and height, the stored part's offset in pixels).
GridFontUv gridFontUvOf(float u0, float v0, float u1, float v1, float width, float height, float fullWidth,
                        float fullHeight, float offsetX, float offsetY);
// Both rectangles the same (an untrimmed image).
constexpr GridFontUv gridFontUvWhole(float left, float right, float top, float bottom) {
  return {left, right, top, bottom, left, right, top, bottom};
}

struct GridTextStyle {
  float x, y;        // start, on the 1920 x 1080 screen, after pivot and anchor
  float pointSize;   // cell size, square
  float maxWidth;    // line length before a wrap
  int32_t centred;   // "textAlign" is the centre hash: lines after a break are centred
  int32_t fade, yellow, creditsFade, typeOn;
  int32_t disabled;  // half alpha
  float scroll;      // the intro's scroll (type-on)
};

// The alpha of the fade at y (eighths): credits bands 32..64 and 800..832, else 500..532
// and 800..832.
float gridTextFadeAlpha(float y, int32_t creditsFade);

// The front end's text as n quads into out (4n vertices). Returns n.
int32_t gridTextBuild(const char16_t* text, int32_t n, const GridTextStyle& style, const GridFontUv& uv,
                      SpriteVertex* out);

// The start position of a widget's text of n units: "textLayout" x and y, pivot and anchor
// (on 1920 x 1080), + 0.01, plus every ancestor's "widgetLayout" x and y.
void gridTextWidgetOrigin(const ClWidget* widget, int32_t n, float pointSize, float* x, float* y);
// The widget's text: "dynamicUnicodeText", else "dynamicText" widened into scratch
// (256 units), else the localised text of "localizedID". Null when there is none or it
// is empty; *n its units.
const char16_t* gridTextWidgetText(const ClWidget* widget, char16_t* scratch, int32_t* n);

// Draws the widget's text with those options into the sprite batch. The number of units
// drawn (0 when nothing was).
int32_t frontEndGridTextRender(ClWidget* widget, int32_t fade, int32_t yellow, int32_t creditsFade, int32_t typeOn);

// The HD frame's grid text in "ZVWide" units: 8 x 8 cells, a newline unit or backslash-n
// breaks, y += lineGap + 8 after a break; centred lines start at x - 4 x (their units)
// and lines of a centred text that start below y 202 are put off screen. The credits
// page draws through it. Returns the units drawn.
int32_t gridTextBuildStage(const char16_t* text, int32_t n, int32_t centred, float x, float y, int32_t secondRow,
                           float lineGap, const GridFontUv& uv, SpriteVertex* out);
int32_t gridTextDrawStage(int32_t layer, int32_t centred, float x, float y, const char16_t* text, int32_t n,
                          int32_t secondRow, float lineGap);

void ZANT_BlueTextRender(ClWidget* self, const UiEventCall* call);
void ZANT_BlueTextFadeRender(ClWidget* self, const UiEventCall* call);
void ZANT_BlueTextFadeRenderA(ClWidget* self, const UiEventCall* call);
void ZANT_BlueTextFadeCreditsRender(ClWidget* self, const UiEventCall* call);
void ZANT_YellowTextRender(ClWidget* self, const UiEventCall* call);
