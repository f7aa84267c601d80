/*
 * Turns UTF-16 text into sprite-batch quads cut from a grid font image. For a widget,
 * frontEndGridTextRender finds the text, origin and style, reserveText takes space in the batch
 * and fills the per-quad fields, and gridTextBuild writes the vertices. gridTextDrawStage shares
 * the reservation and writeCell but lays its lines out in fixed 8-unit cells through
 * gridTextBuildStage. Blank and line-break units also get a quad, because the indices of all n
 * reserved quads are filled before the vertices are written. The render callbacks at the end
 * differ only in the options they pass.
 */
#include "frontend/grid_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "frontend/splash_intro.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"
#include "ui/widget.h"

namespace {

constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;
constexpr float kStageCell = 8.0f;
constexpr float kStageCentredLastY = 202.0f;
constexpr float kStageOffScreenY = 10000.0f;
constexpr uint32_t kStageMask = 128;
constexpr uint32_t kOtherMask = 512;

// Both ends belong to the range: layers 1800 and 1899 get kStageMask, 1799 and 1900 get
// kOtherMask.
bool stageLayer(int32_t layer) { return layer >= 1800 && layer <= 1899; }

uint32_t whiteWithAlpha(float a) {
  // Clamped before the cast, then truncated: 0.5 gives 127, so the colour is 0x7FFFFFFF.
  const uint32_t alpha = static_cast<uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f);
  return alpha << 24 | 0x00FFFFFFu; // white: the red-blue exchange of the vertex changes nothing
}

void writeQuad(SpriteVertex* v, float x, float y, float w, float h, float u0, float u1, float v0, float v1,
               uint32_t colour) {
  // Corner order is top left, top right, bottom left, bottom right. The index pattern in
  // reserveText relies on it.
  v[0] = SpriteVertex{u0, v0, colour, 0, 0, -1, x, y, GRID_TEXT_Z};
  v[1] = SpriteVertex{u1, v0, colour, 0, 0, -1, x + w, y, GRID_TEXT_Z};
  v[2] = SpriteVertex{u0, v1, colour, 0, 0, -1, x, y + h, GRID_TEXT_Z};
  v[3] = SpriteVertex{u1, v1, colour, 0, 0, -1, x + w, y + h, GRID_TEXT_Z};
}

// Cell (g, row) of the font as a size x size quad at (x, y), cut to the stored part of
// the image (the quad shrinks with it; a cell wholly outside gets an empty quad).
void writeCell(SpriteVertex* v, const GridFontUv& uv, float g, float row, float rows, float x, float y, float size,
               uint32_t colour) {
  // The whole grid is 520 wide with cells of 8, so this is 1/65 of its width in texture units. It
  // uses the untrimmed rectangle; the clip rectangle comes in only below.
  const float cellU = (uv.right - uv.left) * 8.0f / 520.0f;
  const float cellV = (uv.bottom - uv.top) / rows;
  const float cu0 = uv.left + g * cellU;
  const float cv0 = uv.top + row * cellV;
  const float u0 = std::max(cu0, uv.clipLeft);
  const float u1 = std::min(cu0 + cellU, uv.clipRight);
  const float v0 = std::max(cv0, uv.clipTop);
  const float v1 = std::min(cv0 + cellV, uv.clipBottom);
  // The cell size tests also keep the divisions below from dividing by zero. The quad is still
  // written, with no area and alpha 0, because its indices are already in the batch.
  if (u1 <= u0 || v1 <= v0 || cellU <= 0.0f || cellV <= 0.0f) {
    writeQuad(v, x, y, 0.0f, 0.0f, uv.clipLeft, uv.clipLeft, uv.clipTop, uv.clipTop, colour & 0x00FFFFFFu);
    return;
  }
  // The quad shrinks in proportion to the cut, so the glyph keeps its scale. If the first 2 of a
  // cell's 8 columns were trimmed, a size 16 quad starts at x + 4 and is 12 wide.
  const float qx0 = x + size * (u0 - cu0) / cellU;
  const float qx1 = x + size * (u1 - cu0) / cellU;
  const float qy0 = y + size * (v0 - cv0) / cellV;
  const float qy1 = y + size * (v1 - cv0) / cellV;
  writeQuad(v, qx0, qy0, qx1 - qx0, qy1 - qy0, u0, u1, v0, v1, colour);
}

// Looks back from the "n", so the line ends on the second unit of the pair. In A, backslash, n, B
// the units 1 and 2 are blank, unit 2 breaks and B opens the next line.
bool breaksAfterBackslash(const char16_t* text, int32_t i) {
  return text[i] == u'n' && i > 0 && text[i - 1] == u'\\';
}
// Looks ahead from the backslash and stays below n, so the text needs no terminating zero here.
bool backslashBeforeN(const char16_t* text, int32_t n, int32_t i) {
  return text[i] == u'\\' && i + 1 < n && text[i + 1] == u'n';
}

// The font image's page and rectangle; null without the atlas entry.
const AtlasEntryRef* fontEntry() {
  const Canvas* wide = canvasFind(nameHash("ZVWide"));
  char name[64];
  // The image name follows the suffix of the "ZVWide" canvas, with "_224" when that canvas is
  // absent or its suffix is empty.
  std::snprintf(name, sizeof name, "IM-FontGridColored%s", wide && wide->suffix[0] ? wide->suffix : "_224");
  const AtlasEntryRef* entry = atlasFindEntry(name);
  return entry && entry->page ? entry : nullptr;
}

// The reservation and the per-quad fields every grid text shares. Null binding: nothing.
SpriteBatchSlice reserveText(int32_t n, int32_t layer, DrawBinding** binding, GridFontUv* uv) {
  const AtlasEntryRef* font = fontEntry();
  if (!font) return {};
  const AtlasFileEntry& e = font->entry;
  *uv = gridFontUvOf(e.u0, e.v0, e.u1, e.v1, e.width, e.height, e.fullWidth, e.fullHeight, e.offsetX, e.offsetY);
  *binding = drawBindingGetTextured(shaderFind("sh_blend_tex_premult_color_point_sample"), textureSetGet(font->page));
  // uv and binding may already have been written when a later step fails, so callers must test
  // slice.vertices and not these two.
  if (!*binding) return {};
  const SpriteBatchSlice slice = spriteBatchReserve(n, 4 * n, 6 * n);
  if (!slice.vertices) return {};
  const uint32_t mask = stageLayer(layer) ? kStageMask : kOtherMask;
  for (int32_t k = 0; k < n; ++k) {
    // Indices count from the start of the batch, not of this slice. Quad 2 of a slice whose
    // firstVertex is 100 uses vertices 108 to 111.
    const uint32_t f = slice.firstVertex + 4u * static_cast<uint32_t>(k);
    uint32_t* index = slice.indices + 6 * k;
    // Two triangles, 0-1-2 and 1-3-2, which share the edge from top right to bottom left.
    index[0] = f;
    index[1] = f + 1;
    index[2] = f + 2;
    index[3] = f + 1;
    index[4] = f + 3;
    index[5] = f + 2;
    slice.masks[k] = mask;
    slice.indexRanges[k] = SpriteIndexRange{slice.firstIndex + 6u * static_cast<uint32_t>(k), 6};
    // The depth is the negated layer: layer 1850 gives -1850.
    slice.depths[k] = -static_cast<float>(layer);
    slice.bindings[k] = *binding;
    slice.clipIds[k] = 0;
  }
  return slice;
}

// Null also when the stored value is smaller than a layout block, so callers can read the fixed
// WIDGET_LAYOUT offsets without checking the size again.
const uint8_t* layoutBlock(const ClWidget* widget, const char* name) {
  const WidgetValueCell* cell = widget->findValue(nameHash(name));
  return cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES ? static_cast<const uint8_t*>(cell->data) : nullptr;
}
template <typename T>
T blockField(const uint8_t* block, uint32_t at) {
  // Copied out bytewise, as the block is a plain byte array with no promised alignment for T.
  T value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

} // namespace

GridFontUv gridFontUvOf(float u0, float v0, float u1, float v1, float width, float height, float fullWidth,
                        float fullHeight, float offsetX, float offsetY) {
  // A size of zero or less would break the divisions below; the entry is then treated as
  // untrimmed.
  if (width <= 0.0f || height <= 0.0f || fullWidth <= 0.0f || fullHeight <= 0.0f) return gridFontUvWhole(u0, u1, v0, v1);
  // Texture units per stored pixel. Example: u 0 to 0.5 over 512 stored pixels gives 1/1024; with
  // offsetX 4 and fullWidth 520 the full grid runs from -4/1024 to 516/1024, while the clip
  // rectangle stays 0 to 0.5.
  const float du = (u1 - u0) / width;
  const float dv = (v1 - v0) / height;
  const float left = u0 - offsetX * du;
  const float top = v0 - offsetY * dv;
  return {left, left + fullWidth * du, top, top + fullHeight * dv, u0, u1, v0, v1};
}

int32_t gridFontCell(char16_t unit) {
  // Lower case is folded before the range test: "a" (97) becomes 65 and gives cell 33. Code 96 is
  // the last cell, 64.
  if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
  if (unit < GRID_FONT_FIRST || unit >= GRID_FONT_FIRST + GRID_FONT_CELLS) return -1;
  return unit - GRID_FONT_FIRST;
}

float gridTextFadeAlpha(float y, int32_t creditsFade) {
  const float top = creditsFade ? 32.0f : 500.0f;
  float a;
  if (y <= top) {
    a = 0.0f;
  } else if (y < top + 32.0f) {
    a = (y - top) / 32.0f;
  } else if (y <= 800.0f) {
    a = 1.0f;
  } else if (y < 832.0f) {
    a = 1.0f - (y - 800.0f) / 32.0f;
  } else {
    a = 0.0f;
  }
  // Rounded down to eighths, so the fade moves in steps. Without the credits bands, y 517 gives
  // 17/32 = 0.53 and comes out as 0.5, and y 501 still gives 0.
  return std::floor(std::clamp(a, 0.0f, 1.0f) * 8.0f) / 8.0f;
}

// Walks the units with a pen at (x, y) and writes four vertices for each, visible or not. The
// caller's array must hold 4n vertices.
int32_t gridTextBuild(const char16_t* text, int32_t n, const GridTextStyle& style, const GridFontUv& uv,
                      SpriteVertex* out) {
  const float b = style.pointSize;
  const float row = style.yellow ? 1.0f : 0.0f;
  float x = style.x;
  float y = style.y;
  const float startX = x;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const bool endsLine = breaksAfterBackslash(text, i);
    const bool blankBreak = endsLine || backslashBeforeN(text, n, i);
    const int32_t cell = blankBreak ? -1 : gridFontCell(c);
    const float g = cell < 0 ? 0.0f : static_cast<float>(cell);
    float a = 1.0f;
    if (style.fade) a = gridTextFadeAlpha(y, style.creditsFade);
    // Type-on replaces the fade alpha instead of multiplying it. Units appear in order as scroll
    // goes negative: at scroll -20 the value is about 3 - i, so units 0 to 2 are opaque and unit 3
    // is still hidden.
    if (style.typeOn) a = std::clamp(-static_cast<float>(i) - 0.15f * style.scroll, 0.0f, 1.0f);
    if (cell <= 0) a = 0.0f; // a space, a break or a unit the font has no cell for
    // Applied last, so it halves whichever alpha was chosen above.
    if (style.disabled) a *= 0.5f;
    writeCell(out + 4 * i, uv, g, row, 2.0f, x, y, b, whiteWithAlpha(a));
    // The test comes after the cell is written, so the unit that reaches the limit stays on the
    // old line. With 16-unit cells and maxWidth 64 a line holds four cells.
    if ((x + b) - startX >= style.maxWidth || endsLine) {
      y += b;
      x = startX;
      if (style.centred) {
        // k counts the units from i + 1 up to the next backslash-n. For 6 units of size 16 the
        // line starts 48 to the left of startX.
        int32_t k = 0;
        bool found = false;
        for (int32_t j = i + 1; j < n; ++j) {
          if (backslashBeforeN(text, n, j)) {
            found = true;
            break;
          }
          ++k;
        }
        if (found) x -= b / 2.0f * static_cast<float>(k);
      }
    } else {
      x += b;
    }
  }
  return n;
}

// Treats the text as a single line of n cells, break units included. Without a "textLayout" block
// the position, pivot and anchor are all 0.
void gridTextWidgetOrigin(const ClWidget* widget, int32_t n, float pointSize, float* outX, float* outY) {
  float x = 0.0f;
  float y = 0.0f;
  int32_t pivot = 0;
  int32_t anchor = 0;
  if (const uint8_t* block = layoutBlock(widget, "textLayout")) {
    x = blockField<float>(block, WIDGET_LAYOUT_X_AT);
    y = blockField<float>(block, WIDGET_LAYOUT_Y_AT);
    pivot = blockField<int32_t>(block, WIDGET_LAYOUT_PIVOT_AT);
    anchor = blockField<int32_t>(block, WIDGET_LAYOUT_ANCHOR_AT);
  }
  const float b = pointSize;
  const float units = static_cast<float>(n);
  // The pivot moves the text by its own size, the anchor by the screen size. Ten units of size 16
  // with pivot 7 and anchor 7 shift by -80 and -8, then by 960 and 540.
  if (pivot == 1 || pivot == 4 || pivot == 7) x -= b / 2.0f * units;
  if (pivot == 2 || pivot == 5 || pivot == 8) x -= units * b;
  if (pivot == 6 || pivot == 7 || pivot == 8) y -= b / 2.0f;
  if (pivot == 3 || pivot == 4 || pivot == 5) y -= b;
  if (anchor == 1 || anchor == 4 || anchor == 7) x += kScreenWidth / 2.0f;
  if (anchor == 2 || anchor == 5 || anchor == 8) x += kScreenWidth;
  if (anchor == 6 || anchor == 7 || anchor == 8) y += kScreenHeight / 2.0f;
  if (anchor == 3 || anchor == 4 || anchor == 5) y += kScreenHeight;
  x += 0.01f;
  y += 0.01f;
  // The tree is finite and acyclic (the builder fixes it); the bound is a guard all the same.
  int32_t depth = 0;
  for (const ClWidget* p = widget->parent; p && depth < 256; p = p->parent, ++depth) {
    // An ancestor without a layout block adds nothing, and only x and y are read from one that has
    // it; its pivot and anchor play no part.
    if (const uint8_t* block = layoutBlock(p, "widgetLayout")) {
      x += blockField<float>(block, WIDGET_LAYOUT_X_AT);
      y += blockField<float>(block, WIDGET_LAYOUT_Y_AT);
    }
  }
  *outX = x;
  *outY = y;
}

// The sources are tried in order, and an empty one falls through to the next. The result may point
// into scratch, so scratch must live as long as the text is used.
const char16_t* gridTextWidgetText(const ClWidget* widget, char16_t* scratch, int32_t* n) {
  *n = 0;
  const char16_t* text = nullptr;
  if (widget->hasDynamicUnicodeText()) {
    const char16_t* wide = widget->getDynamicUnicodeText();
    if (wide && wide[0]) text = wide;
  }
  if (!text) {
    const char* narrow = widget->getString("dynamicText");
    if (narrow && narrow[0]) {
      uint32_t i = 0;
      // The cast through unsigned char keeps bytes above 127 positive. The loop stops one unit
      // early to leave room for the zero, so longer text is cut.
      for (; narrow[i] && i + 1 < WIDGET_WIDE_TEXT_UNITS; ++i) scratch[i] = static_cast<unsigned char>(narrow[i]);
      scratch[i] = 0;
      text = scratch;
    }
  }
  if (!text) text = locGetTextByHash(widget->getIntByHash(nameHash("localizedID")));
  if (!text || !text[0]) return nullptr;
  *n = static_cast<int32_t>(wideLength(text));
  return text;
}

int32_t frontEndGridTextRender(ClWidget* widget, int32_t fade, int32_t yellow, int32_t creditsFade, int32_t typeOn) {
  if (!widget) return 0;
  char16_t scratch[WIDGET_WIDE_TEXT_UNITS];
  int32_t n = 0;
  const char16_t* text = gridTextWidgetText(widget, scratch, &n);
  if (!text) return 0;
  // Cut before the origin is computed, so pivots use the number of units really drawn.
  n = std::min(n, SPRITE_BATCH_QUADS);
  GridTextStyle style{};
  style.pointSize = static_cast<float>(widget->getInt("pointSize"));
  gridTextWidgetOrigin(widget, n, style.pointSize, &style.x, &style.y);
  const float maxWidth = widget->hasValue("maxWidth") ? widget->getFloat("maxWidth") : 0.0f;
  // A missing maxWidth and one of 0 both mean the default.
  style.maxWidth = maxWidth != 0.0f ? maxWidth : GRID_TEXT_DEFAULT_MAX_WIDTH;
  style.centred = widget->getIntByHash(nameHash("textAlign")) == nameHash("C") ? 1 : 0;
  style.fade = fade;
  style.yellow = yellow;
  style.creditsFade = creditsFade;
  style.typeOn = typeOn;
  style.disabled = widget->getFlag("disabled") ? 1 : 0;
  style.scroll = introState.scroll;
  DrawBinding* binding = nullptr;
  GridFontUv uv{};
  const SpriteBatchSlice slice = reserveText(n, widget->getInt("textLayer"), &binding, &uv);
  if (!slice.vertices) return 0;
  return gridTextBuild(text, n, style, uv, slice.vertices);
}

int32_t gridTextBuildStage(const char16_t* text, int32_t n, int32_t centred, float x, float y, int32_t secondRow,
                           float lineGap, const GridFontUv& uv, SpriteVertex* out) {
  const float row = secondRow ? 1.0f : 0.0f;
  // Length of the line starting at `from`, up to a newline unit, a backslash-n or the end of the
  // text.
  auto lineUnits = [&](int32_t from) {
    int32_t m = 0;
    for (int32_t j = from; j < n && text[j] != u'\n' && !backslashBeforeN(text, n, j); ++j) ++m;
    return m;
  };
  // Half a cell is 4, so a centred line of 10 units at x 160 starts at 120.
  const float startX = x;
  // A centred text centres each line on x by its own length (the first line too).
  float x0 = centred ? startX - 4.0f * static_cast<float>(lineUnits(0)) : startX;
  float cx = x0;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const bool endsLine = c == u'\n' || breaksAfterBackslash(text, i);
    const bool blank = endsLine || backslashBeforeN(text, n, i);
    const int32_t cell = blank ? -1 : gridFontCell(c);
    const float g = cell < 0 ? 0.0f : static_cast<float>(cell);
    // Only units without a cell become transparent here. A space is cell 0 and is drawn opaque
    // from the font image, unlike in gridTextBuild.
    writeCell(out + 4 * i, uv, g, row, 2.0f, cx, y, kStageCell, cell < 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
    cx += kStageCell;
    if (endsLine || cx - x0 >= GRID_TEXT_DEFAULT_MAX_WIDTH) {
      y += lineGap + kStageCell;
      if (centred) {
        // Once moved to 10000 the next line's y is over the limit as well, so the rest of the text
        // stays off screen for any lineGap that is not hugely negative.
        if (y > kStageCentredLastY) y = kStageOffScreenY;
        x0 = startX - 4.0f * static_cast<float>(lineUnits(i + 1));
      }
      cx = x0;
    }
  }
  return n;
}

int32_t gridTextDrawStage(int32_t layer, int32_t centred, float x, float y, const char16_t* text, int32_t n,
                          int32_t secondRow, float lineGap) {
  // Nothing is reserved for null or empty text. Only the first n units are ever read, so the text
  // needs no terminator.
  if (!text || n <= 0) return 0;
  n = std::min(n, SPRITE_BATCH_QUADS);
  DrawBinding* binding = nullptr;
  GridFontUv uv{};
  const SpriteBatchSlice slice = reserveText(n, layer, &binding, &uv);
  if (!slice.vertices) return 0;
  return gridTextBuildStage(text, n, centred, x, y, secondRow, lineGap, uv, slice.vertices);
}

void ZANT_BlueTextRender(ClWidget* self, const UiEventCall*) {
  // Self is tested here because its "yellow" flag is read first; the other callbacks leave the
  // null test to frontEndGridTextRender.
  if (self) frontEndGridTextRender(self, 0, self->getFlag("yellow") ? 1 : 0, 0, 0);
}
void ZANT_BlueTextFadeRender(ClWidget* self, const UiEventCall*) { frontEndGridTextRender(self, 1, 0, 0, 0); }
void ZANT_BlueTextFadeRenderA(ClWidget* self, const UiEventCall*) { frontEndGridTextRender(self, 0, 0, 0, 1); }
void ZANT_BlueTextFadeCreditsRender(ClWidget* self, const UiEventCall*) { frontEndGridTextRender(self, 1, 0, 1, 0); }
void ZANT_YellowTextRender(ClWidget* self, const UiEventCall*) { frontEndGridTextRender(self, 0, 1, 0, 0); }
