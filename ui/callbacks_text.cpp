// Text and text-file callbacks. Texts draw with the widget's texture colour; a text file
// is a UTF-16LE file of the language folder laid out once into owned lines and drawn as
// a scrolling window of whole lines, the top and bottom rows faded by the scroll
// fraction.
//
// [SECTION] Texts
// [SECTION] Text files: loading
// [SECTION] Text files: scrolling and drawing

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "render/canvas.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace {

// Plain texts keep no state block here: the load, fade, enable and disable callbacks set
// textureColour, and the render callback draws with its current value. A text file keeps a
// heap-allocated UiTextFileState in the widget's UI_PTR_VARS slot, created by its transition in,
// moved by the scroll callbacks, clamped and drawn by its render callback and freed by its
// transition out. Without that state the scroll and render callbacks do nothing and the accessors
// return 0 or null. The lines belong to the state, so a pointer from uiTextFileLine is good only
// until the next transition in or out.
constexpr int32_t h(const char* name) { return nameHash(name); }

constexpr int32_t kTextColor = h("textColor");
constexpr int32_t kPointSize = h("pointSize");

// Values are stored as signed ints; the cast reads the same 32 bits as an unsigned colour.
uint32_t colourOf(const ClWidget* w, int32_t hash) { return static_cast<uint32_t>(w->getIntByHash(hash)); }

// Reaches one level down. Deeper levels follow only when a child's own handler passes the event
// on, as systemTextDisableRecursively does.
void fireOnDirectChildren(ClWidget* w, const char* event) {
  for (int32_t i = 0; i < w->children.count; ++i) w->children.items[i]->fireEventByName(event);
}

// The glyphs' second texture: the name hash of textureName2, or 0.
int32_t secondTextureHash(const ClWidget* w) {
  const char* name = w->getStringByHash(h("textureName2"));
  return name && name[0] ? nameHash(name) : 0;
}

} // namespace

// [SECTION] Texts

void systemTextLoad(ClWidget* self, const UiEventCall*) {
  if (self) self->textureColour.setNow(colourOf(self, kTextColor));
}

void systemTextTransitionInFromAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("textTransitionInTime"));
  // Cleared so that a completion callback, such as
  // systemSetTransitionDoneWhenInterpolationsAreDone, can set it once the colour fade has stopped
  // running.
  self->transitionDone = 0;
  self->transitioningOut = 0;
  const uint32_t colour = colourOf(self, kTextColor);
  // The fade ends at textColor with its own alpha, not at 255: a text with alpha 128 goes from 0
  // to 128.
  uiColourFadeBetween(&self->textureColour, d, uiWithAlpha(colour, 0), colour, 0.0f);
}

void systemTextTransitionOutToAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("textTransitionOutTime"));
  self->transitionDone = 0;
  self->transitioningOut = 1;
  // Starting from the colour now on screen avoids a jump when a fade in is cut short: a text that
  // has reached alpha 100 fades from 100 to 0.
  const uint32_t now = self->textureColour.currentColour;
  uiColourFadeBetween(&self->textureColour, d, now, uiWithAlpha(now, 0), 0.0f);
}

void systemTextDisableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // A widget without textColor_disabled keeps its colour, but its children still receive the
  // event.
  if (self->hasValueByHash(h("textColor_disabled"))) self->textureColour.setNow(colourOf(self, h("textColor_disabled")));
  fireOnDirectChildren(self, "onRecursivelyDisable");
}

void systemTextEnableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // Applied even if the text had no disabled colour, so enabling also puts a half-faded text back
  // to textColor at once.
  self->textureColour.setNow(colourOf(self, kTextColor));
  fireOnDirectChildren(self, "onRecursivelyEnable");
}

void systemTextRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // Has to live until the draw call below, as text may point into it.
  char16_t buffer[256];
  bool hasKey = false;
  const char16_t* text = uiWidgetText(self, buffer, &hasKey);
  // Only a widget with neither text nor key stops here. One with a key but no text goes on, and
  // text is then null in the draw call.
  if (!text && !hasKey) return;
  UiPlacement p{};
  if (!uiReadPlacement(self, h("textLayout"), &p)) return;
  float shadow[2];
  uiReadFloatPair(self, h("shadowOffset"), shadow);
  // The shadow colour is looked up only if at least one offset is not zero; otherwise 0 is passed.
  const uint32_t shadowColour = shadow[0] != 0.0f || shadow[1] != 0.0f ? colourOf(self, h("shadowColor")) : 0u;
  const UiFontRef font{self->getIntByHash(h("canvas")), self->getIntByHash(h("shader")), self->getIntByHash(h("fontName"))};
  // NAN marks the rectangle as not yet written, so the test after the draw call can tell whether
  // uiDrawText filled it in.
  CanvasRect r{NAN, NAN, NAN, NAN};
  uiDrawText(font, self->getIntByHash(h("textLayer")), self->getIntByHash(kPointSize), p.placementFlags, p.x, p.y,
             p.alignFlags, true, self->getFloatByHash(h("maxWidth")), self->getFloatByHash(h("maxHeight")),
             uiTextAlignCode(self, h("textAlign")), self->textureColour.currentColour, text, &r,
             secondTextureHash(self), shadow, shadowColour);
  if (self->children.count > 0 && !std::isnan(r.left)) uiCanvasPush(r);
}

// [SECTION] Text files: loading

struct UiTextFileState {
  float scroll;    // in pointSize units: one line = pointSize
  float wrapWidth; // canvas pixels
  Font* font;
  UiArray<char16_t*> lines; // each owned (heap 4), NUL-terminated
  int32_t reading;
  uint32_t size; // bytes of the file
};

namespace {

constexpr int32_t kFirstLineCapacity = 8;

UiTextFileState* stateOf(const ClWidget* w) { return static_cast<UiTextFileState*>(w->getPtr(UI_PTR_VARS)); }

// The strings go first, while the array holding their pointers still exists. The state itself
// stays, ready for new lines.
void freeLines(UiTextFileState* state) {
  for (int32_t i = 0; i < state->lines.count; ++i) heapFree(HEAP_SYSTEM_SLOW, state->lines.items[i]);
  uiArrayFree(&state->lines);
}

// Appends a copy of units[0 .. length) with its NUL; a line that cannot be stored is
// dropped.
void appendLine(UiTextFileState* state, const char16_t* units, int32_t length) {
  // Two bytes per unit plus the NUL: a line of 5 units takes 12 bytes.
  char16_t* line = static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, (static_cast<size_t>(length) + 1) * 2));
  if (!line) return;
  // An empty line can arrive with null units, when layOutLines has not needed its scratch buffer
  // yet; memcpy must not be given a null pointer.
  if (length > 0) std::memcpy(line, units, static_cast<size_t>(length) * 2);
  line[length] = 0;
  // A failed push leaves the copy without an owner, so it is freed here.
  if (!ptrArrayPush(&state->lines, line, kFirstLineCapacity)) heapFree(HEAP_SYSTEM_SLOW, line);
}

// Without a layout (no text engine or no font) the lines are the file's own line breaks.
void splitAtLineBreaks(UiTextFileState* state, const char16_t* text) {
  const char16_t* start = text;
  // The text "a", CR LF, CR LF, "b" gives three lines: "a", an empty one and "b". The loop depends
  // on the NUL that loadFile writes after the last unit.
  for (const char16_t* c = text;; ++c) {
    if (*c == u'\n' || *c == 0) {
      const char16_t* end = c;
      // The end > start test keeps the look back from reaching before the current line.
      if (end > start && end[-1] == u'\r') --end;
      // A break at the very end of the text adds no empty last line: "a" followed by LF gives one
      // line.
      if (*c == 0 && end == start) break;
      appendLine(state, start, static_cast<int32_t>(end - start));
      if (*c == 0) break;
      start = c + 1;
    }
  }
}

void layOutLines(UiTextFileState* state, const char16_t* text) {
  const UiTextEngine& engine = uiTextEngine();
  void* layout = engine.create(state->font, text, state->wrapWidth, 0);
  if (!layout) {
    splitAtLineBreaks(state, text);
    return;
  }
  const int32_t count = engine.lineCount(layout);
  char16_t* scratch = nullptr;
  int32_t scratchUnits = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Called first with whatever buffer there is, to learn the length; if the line does not fit,
    // the buffer is enlarged and the text fetched again. Lines of 10, 40 and 20 units therefore
    // allocate twice, for the first and the second.
    const int32_t length = engine.lineText(layout, i, scratch, scratchUnits);
    if (length < 0) continue;
    if (length > scratchUnits) {
      // The old contents are not needed, so the buffer is freed before the larger one is requested
      // instead of being copied.
      heapFree(HEAP_SYSTEM_SLOW, scratch);
      scratchUnits = length;
      scratch = static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, static_cast<size_t>(length) * 2 + 2));
      if (!scratch) {
        // Puts the capacity back in step with the null buffer, so the next line that is not empty
        // tries to allocate again. Only this line is lost.
        scratchUnits = 0;
        continue;
      }
      engine.lineText(layout, i, scratch, scratchUnits);
    }
    appendLine(state, scratch, length);
  }
  heapFree(HEAP_SYSTEM_SLOW, scratch);
  engine.destroy(layout);
}

void loadFile(ClWidget* self, UiTextFileState* state) {
  const char* name = self->getStringByHash(h("textFilename"));
  // A missing, empty or refused name leaves the widget with no lines, and rendering then draws no
  // text.
  if (!name || !name[0] || !uiAssetNameSafe(name)) return;
  char path[PATHS_TEXT_CHARS];
  const int written = std::snprintf(path, sizeof path, "%s%s", pathsLanguageFolder(), name);
  // snprintf returns the length the whole path would have had, so a result of the buffer size or
  // more means it was cut off; a shortened path must not be opened.
  if (written < 0 || written >= static_cast<int>(sizeof path)) return;
  pathNormalise(path);
  uint32_t size = 0;
  ArchiveOpenEntry* entry = nullptr;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK || !entry) return;
  state->reading = 1;
  state->size = size;
  // Drops an odd last byte: 7 bytes give 6, that is 3 units. The buffer of even + 2 bytes, here 8,
  // still has room for all 7 bytes read.
  const uint32_t even = size & ~1u;
  // The size test comes first, so a file over the limit never gets a buffer.
  if (size > UI_TEXT_FILE_MAX_BYTES || !archiveEntryPrepare(entry, even + 2, 16, HEAP_SYSTEM_SLOW) ||
      archiveEntryRead(entry, size) != FILE_OK || !entry->data) {
    archiveCloseEntry(entry);
    return;
  }
  char16_t* units = static_cast<char16_t*>(entry->data);
  const uint32_t count = even / 2;
  // Ends the text for the layout code and, with an odd size, overwrites the stray last byte.
  units[count] = 0;
  // Skips a byte order mark so that it does not become part of the first line. In an empty file
  // text points straight at the NUL.
  const char16_t* text = count > 0 && units[0] == 0xFEFF ? units + 1 : units;
  // Must come before the entry is closed, because text points into its data. The stored lines are
  // copies and do not depend on it.
  layOutLines(state, text);
  archiveCloseEntry(entry);
}

} // namespace

void systemTextFileTransitionIn(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  UiTextFileState* state = stateOf(self);
  if (!state) {
    state = static_cast<UiTextFileState*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiTextFileState)));
    if (!state) return;
    // freeLines below reads the line count and array, so a fresh state has to be zeroed first.
    std::memset(static_cast<void*>(state), 0, sizeof *state);
    self->setPtr(UI_PTR_VARS, state);
    // Mirrors the pointer slot as a plain value: 1 while the state exists, 0 after the transition
    // out.
    self->setIntByHash(h("vars"), 1);
  }
  freeLines(state); // a second transition in starts afresh instead of leaking the old lines
  state->scroll = 0.0f;
  state->reading = 0;
  state->size = 0;
  const Canvas* canvas = canvasFind(self->getIntByHash(h("canvas")));
  // Converts the widget's width to canvas pixels: maxWidth 400 on a canvas of scale 1.5 wraps at
  // 600. Without a canvas the scale is 1.
  state->wrapWidth = self->getFloatByHash(h("maxWidth")) * (canvas ? canvas->scale : 1.0f);
  int32_t chosen = 0;
  // The font and the wrap width must be set before loadFile, which lays the lines out with both.
  state->font = uiTextEngine().findFont(self->getIntByHash(h("fontName")), self->getIntByHash(kPointSize),
                                        canvas ? static_cast<int64_t>(canvas->assetHeight) : -1, &chosen);
  loadFile(self, state);
  self->textureColour.setNow(colourOf(self, kTextColor));
}

void systemTextFileTransitionOut(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  UiTextFileState* state = stateOf(self);
  if (!state) return;
  freeLines(state);
  heapFree(HEAP_SYSTEM_SLOW, state);
  // Clearing the slot makes later scroll and render calls see no state instead of freed memory.
  self->setPtr(UI_PTR_VARS, nullptr);
  self->setIntByHash(h("vars"), 0);
}

int32_t uiTextFileLineCount(const ClWidget* widget) {
  const UiTextFileState* state = widget ? stateOf(widget) : nullptr;
  return state ? state->lines.count : 0;
}

const char16_t* uiTextFileLine(const ClWidget* widget, int32_t line) {
  const UiTextFileState* state = widget ? stateOf(widget) : nullptr;
  return state && line >= 0 && line < state->lines.count ? state->lines.items[line] : nullptr;
}

// May lie outside the text after a scroll callback, until the next render clamps it.
float uiTextFileScroll(const ClWidget* widget) {
  const UiTextFileState* state = widget ? stateOf(widget) : nullptr;
  return state ? state->scroll : 0.0f;
}

// [SECTION] Text files: scrolling and drawing

void systemTextFileScrollUp(ClWidget* self, const UiEventCall*) {
  UiTextFileState* state = self ? stateOf(self) : nullptr;
  // Each call moves by a fraction of a line: pointSize 20 and scrollingSpeed 0.25 give 5 units.
  // Frame time plays no part, so the pace depends on how often the event fires. Limits are left to
  // the render callback.
  if (state) state->scroll -= static_cast<float>(self->getIntByHash(kPointSize)) * self->getFloatByHash(h("scrollingSpeed"));
}

void systemTextFileScrollDown(ClWidget* self, const UiEventCall*) {
  UiTextFileState* state = self ? stateOf(self) : nullptr;
  if (state) state->scroll += static_cast<float>(self->getIntByHash(kPointSize)) * self->getFloatByHash(h("scrollingSpeed"));
}

void systemTextFileRender(ClWidget* self, const UiEventCall*) {
  UiTextFileState* state = self ? stateOf(self) : nullptr;
  if (!state) return;
  const int32_t n = state->lines.count;
  const int32_t pointSize = self->getIntByHash(kPointSize);
  UiPlacement p{};
  // pointSize 0 (or below) has no line height to divide by: nothing is drawn.
  if (n > 0 && pointSize > 0 && uiReadPlacement(self, h("textLayout"), &p)) {
    const float ps = static_cast<float>(pointSize);
    float s = state->scroll;
    // Written as a negated test so that a NAN scroll also becomes 0.
    if (!(s >= 0.0f)) s = 0.0f;
    const float maxHeight = self->getFloatByHash(h("maxHeight"));
    // Whole rows that fit: maxHeight 100 with pointSize 30 gives 3.
    const double fit = std::trunc(static_cast<double>(maxHeight) / ps);
    // The cap keeps the conversion to int32_t in range, and a NAN or negative fit gives 0 rows.
    const int32_t v = fit > 0.0 ? static_cast<int32_t>(fit < 1e6 ? fit : 1e6) : 0;
    // The furthest scroll, with the last line in the bottom row: 10 lines, 3 rows and pointSize 30
    // give 7 * 30 = 210. Text that fits completely cannot scroll.
    const float m = n - v > 0 ? static_cast<float>(n - v) * ps : 0.0f;
    if (s > m) s = m;
    // Storing the clamped value keeps overshoot from piling up, so scrolling back from either end
    // responds at once.
    state->scroll = s;
    // With s = 75 and pointSize 30 the first line is 2 and f below is 15, so the window sits half
    // a line down.
    const int32_t first = static_cast<int32_t>(s / ps);
    const int32_t count = n - first < v ? n - first : v;
    const float f = s - static_cast<float>(first) * ps;
    float shadow[2];
    uiReadFloatPair(self, h("shadowOffset"), shadow);
    const uint32_t shadowColour = shadow[0] != 0.0f || shadow[1] != 0.0f ? colourOf(self, h("shadowColor")) : 0u;
    const UiFontRef font{self->getIntByHash(h("canvas")), self->getIntByHash(h("shader")),
                         self->getIntByHash(h("fontName"))};
    const int32_t align = uiTextAlignCode(self, h("textAlign"));
    const int32_t layer = self->getIntByHash(h("textLayer"));
    const float maxWidth = self->getFloatByHash(h("maxWidth"));
    const int32_t texture2 = secondTextureHash(self);
    const uint32_t base = self->textureColour.currentColour;
    // The engine is shared, so the previous setting is kept here and put back after the loop.
    const int32_t rightToLeft = uiTextEngine().setRightToLeft(0);
    for (int32_t i = 0; i < count && first + i < n; ++i) {
      uint32_t colour = base;
      if (i == 0) {
        // The fade replaces the base alpha. Halfway through a line, f = 15 of 30, the top and
        // bottom rows both get 127. If there is only one row, this branch handles it.
        colour = uiWithAlpha(base, static_cast<uint32_t>((1.0f - f / ps) * 255.0f));
      } else if (i == count - 1) {
        colour = uiWithAlpha(base, static_cast<uint32_t>(f / ps * 255.0f));
      }
      // Rows move up by the part of a line already scrolled: with f = 15 and pointSize 30 they
      // start at p.y - 15, p.y + 15 and p.y + 45.
      const float y = static_cast<float>(i) * ps + p.y - f;
      uiDrawText(font, layer, pointSize, p.placementFlags, p.x, y, p.alignFlags, false, maxWidth, 0.0f, align, colour,
                 state->lines.items[first + i], nullptr, texture2, shadow, shadowColour);
    }
    uiTextEngine().setRightToLeft(rightToLeft);
  }
  // Pushed even when no row was drawn; only a missing widget or state skips it.
  uiCanvasPush(CanvasRect{0.0f, 0.0f, 0.0f, 0.0f});
}
