// The widget readers the renderers share, hot spots (pointer detectors over what a
// button or image draws) and tooltips that follow the pointer.
//
// Hot spots are in screen fractions: canvas pixels divided by the back-buffer size, or by
// the widget's framebufferRegistration*Override pair when that is set. A zero divisor
// makes no hot spot and moves no tooltip.
//
// [SECTION] Readers
// [SECTION] Hot spots
// [SECTION] Tooltips and callbacks

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/data/loc.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "ui/pointer.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace {

constexpr int32_t h(const char* name) { return nameHash(name); }

constexpr int32_t kWidgetLayout = h("widgetLayout");
constexpr int32_t kTextLayout = h("textLayout");
constexpr int32_t kCanvas = h("canvas");
constexpr int32_t kAtlas = h("atlas");

} // namespace

// [SECTION] Readers

bool uiReadPlacement(const ClWidget* widget, int32_t hash, UiPlacement* out) {
  // On failure out is left untouched, so a caller must test the result before using it.
  const WidgetValueCell* cell = widget ? widget->findValue(hash) : nullptr;
  if (!cell || !cell->data || cell->size < WIDGET_LAYOUT_PIVOT_AT + 4) return false;
  const uint8_t* block = static_cast<const uint8_t*>(cell->data);
  int32_t anchor = 0, pivot = 0;
  // The fields are copied out because the block is raw bytes at fixed offsets; a copy needs no
  // particular alignment.
  std::memcpy(&anchor, block + WIDGET_LAYOUT_ANCHOR_AT, 4);
  std::memcpy(&pivot, block + WIDGET_LAYOUT_PIVOT_AT, 4);
  std::memcpy(&out->x, block + WIDGET_LAYOUT_X_AT, 4);
  std::memcpy(&out->y, block + WIDGET_LAYOUT_Y_AT, 4);
  // Keeps both indices inside uiAnchorAlign. pivotFlags looks up the returned pivot without a
  // check and relies on this.
  if (anchor < 0 || anchor > 8) anchor = 0;
  if (pivot < 0 || pivot > 8) pivot = 0;
  out->placementFlags = uiAnchorAlign[anchor];
  out->alignFlags = uiAnchorAlign[pivot];
  out->pivot = pivot;
  return true;
}

bool uiReadFloatPair(const ClWidget* widget, int32_t hash, float out[2]) {
  // Cleared before the checks, so a caller that ignores the result, as placeTooltip does, works
  // with {0, 0}.
  out[0] = out[1] = 0.0f;
  const WidgetValueCell* cell = widget ? widget->findValue(hash) : nullptr;
  if (!cell || !cell->data || cell->size < 8) return false;
  std::memcpy(out, cell->data, 8);
  return true;
}

// The first source that has text wins: the wide text, then the narrow one, then the localized key.
// The result may point into buffer, so the buffer must live as long as the text is used. Null
// means that no text is set, and hasKey is true only when the key was used.
const char16_t* uiWidgetText(const ClWidget* widget, char16_t buffer[256], bool* hasKey) {
  if (hasKey) *hasKey = false;
  const char16_t* wide = widget->getWideStringByHash(h("dynamicUnicodeText"));
  if (wide && wide[0]) return wide;
  const char* narrow = widget->getStringByHash(h("dynamicText"));
  if (narrow && narrow[0]) {
    int32_t n = 0;
    // The step through uint8_t prevents sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9. Text beyond 255 characters is cut to leave room for the terminator.
    for (; n < 255 && narrow[n]; ++n) buffer[n] = static_cast<char16_t>(static_cast<uint8_t>(narrow[n]));
    buffer[n] = 0;
    return buffer;
  }
  const int32_t key = widget->getIntByHash(h("localizedID"));
  if (key == 0) return nullptr;
  if (hasKey) *hasKey = true;
  return locGetTextByHash(key);
}

int32_t uiTextAlignCode(const ClWidget* widget, int32_t hash) {
  const int32_t align = widget->getIntByHash(hash);
  if (align == nameHash("C")) return 2;
  if (align == nameHash("R")) return 4;
  // Any value other than the two hashes above gives code 1.
  return 1;
}

// [SECTION] Hot spots

namespace {

// The normalising size: the back buffer, or the override pair when the tested one is
// non-zero. false when either divisor is 0.
bool normalisingSize(const ClWidget* w, bool testHeight, float* width, float* height) {
  const float overrideW = w->getFloatByHash(h("framebufferRegistrationWidthOverride"));
  const float overrideH = w->getFloatByHash(h("framebufferRegistrationHeightOverride"));
  // The pair is switched on by the presence of the width value, but testHeight picks which of the
  // two must be non-zero. With an override of 1280 x 0, testHeight true falls back to the back
  // buffer, while testHeight false takes the pair and then fails on the zero height.
  const bool useOverride = w->hasValueByHash(h("framebufferRegistrationWidthOverride")) &&
                           (testHeight ? overrideH : overrideW) != 0.0f;
  *width = useOverride ? overrideW : uiBackBufferWidth();
  *height = useOverride ? overrideH : uiBackBufferHeight();
  return *width != 0.0f && *height != 0.0f && std::isfinite(*width) && std::isfinite(*height);
}

// Vertical / horizontal part of an alignment index's flags.
uint32_t pivotFlags(int32_t pivot) { return uiAnchorAlign[pivot]; }

// Creates or moves the widget's detector to r (screen fractions).
void setDetector(ClWidget* w, const float r[4], bool move) {
  // Without move an existing detector is not destroyed, so callers pass false only when the widget
  // has none.
  PointerDetector* existing = static_cast<PointerDetector*>(w->getPtrDetector());
  if (move && existing) {
    uiDetectorDestroy(existing);
    w->setPtrDetector(nullptr);
  }
  // The rectangle is held as left, right, top, bottom, but the call takes left, top, right,
  // bottom, hence the order 0, 2, 1, 3.
  w->setPtrDetector(uiDetectorCreate(w, r[0], r[2], r[1], r[3], 0));
}

// The hot-spot rectangle of an image name without atlas (canvas pixels); false without
// geometry.
bool imageHotSpot(const ClWidget* w, const char* image, float s, float R[4]) {
  UiPlacement p{};
  if (!uiReadPlacement(w, kWidgetLayout, &p)) return false;
  // NaN marks the rectangle as not measured; if left is still NaN after the call, there is no
  // geometry.
  CanvasRect r{NAN, NAN, NAN, NAN};
  uiMeasureImage(&r, image, p.x, w->getIntByHash(kCanvas), p.y, p.placementFlags, p.alignFlags, 1.0f);
  if (std::isnan(r.left)) return false;
  R[0] = r.left, R[1] = r.right, R[2] = r.top, R[3] = r.bottom;
  const float forcedW = w->getFloatByHash(h("forcedHotSpotWidth"));
  const float forcedH = w->getFloatByHash(h("forcedHotSpotHeight"));
  // Forced sizes are given before canvas scaling. With s = 2, a forced width of 50 and left at
  // 100, right becomes 200.
  if (forcedW != 0.0f) R[1] = R[0] + s * forcedW;
  if (forcedH != 0.0f) {
    const float hh = s * forcedH;
    const uint32_t f = pivotFlags(p.pivot);
    // The pivot decides which edge holds still. For a centred pivot with top 100, bottom 140, s =
    // 2 and a forced height of 40, the middle stays at 120 and the result is 80 to 160.
    if (f & CANVAS_Y_ABSOLUTE) {
      R[3] = R[2] + hh;
    } else if (f & CANVAS_Y_FAR) {
      R[2] = R[3] - hh;
    } else if (f & CANVAS_Y_CENTRE) {
      const float mid = (R[2] + R[3]) * 0.5f;
      R[2] = mid - hh * 0.5f;
      R[3] = mid + hh * 0.5f;
    }
  }
  return true;
}

// The hot spot of an atlas image; false without geometry or entry.
bool atlasHotSpot(const ClWidget* w, const char* image, float s, float R[4]) {
  UiPlacement p{};
  if (!uiReadPlacement(w, kWidgetLayout, &p)) return false;
  const int32_t canvasHash = w->getIntByHash(kCanvas);
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas) return false;
  const int32_t atlas = w->getIntByHash(kAtlas);
  char name[WIDGET_TEXT_CHARS + CANVAS_SUFFIX_CHARS];
  // Atlas entries are looked up by image name plus the canvas's suffix, so the same widget can
  // resolve to a different entry on each canvas.
  std::snprintf(name, sizeof name, "%s%s", image, canvas->suffix);
  const AtlasEntryRef* entry = atlasFindEntryByHash(atlas, nameHash(name));
  if (!entry) return false;
  CanvasPoint corner{};
  // Alignment uses the entry's full size; the smaller part is cut out afterwards, so that its
  // offsets count from the full image's corner.
  if (!canvasAlignByName(&corner, canvasHash, s * p.x, s * p.y, entry->entry.fullWidth, entry->entry.fullHeight,
                         p.placementFlags, p.alignFlags)) {
    return false;
  }
  float x = corner.x, y = corner.y, ww = entry->entry.fullWidth, hh = entry->entry.fullHeight;
  const char* off = w->getStringByHash(h("textureName_off"));
  // Narrows the full rectangle to the part the off image's entry describes: corner x 100, offset 6
  // and width 50 give 106 to 156. When only a rollover image is set, or the entry is not found,
  // the full size stays.
  if (off && off[0]) {
    std::snprintf(name, sizeof name, "%s%s", off, canvas->suffix);
    if (const AtlasEntryRef* offEntry = atlasFindEntryByHash(atlas, nameHash(name))) {
      x += offEntry->entry.offsetX;
      y += offEntry->entry.offsetY;
      ww = offEntry->entry.width;
      hh = offEntry->entry.height;
    }
  }
  const uint32_t f = pivotFlags(p.pivot);
  const float forcedW = w->getFloatByHash(h("forcedHotSpotWidth"));
  const float forcedH = w->getFloatByHash(h("forcedHotSpotHeight"));
  // Resizes around the pivot. From 106 to 156 with a scaled width of 80, a centred pivot gives 91
  // to 171 (middle 131), a far one 76 to 156 (right edge kept), and otherwise the left edge stays,
  // giving 106 to 186.
  if (forcedW != 0.0f) {
    const float W = s * forcedW;
    if (f & CANVAS_X_CENTRE) {
      x -= (W - ww) * 0.5f;
    } else if ((f & CANVAS_X_FAR) && !(f & CANVAS_X_ABSOLUTE)) {
      x -= W - ww;
    }
    ww = W;
  }
  if (forcedH != 0.0f) {
    const float H = s * forcedH;
    if (f & CANVAS_Y_CENTRE) {
      y -= (H - hh) * 0.5f;
    } else if (f & CANVAS_Y_FAR) {
      y -= H - hh;
    }
    hh = H;
  }
  R[0] = x, R[1] = x + ww, R[2] = y, R[3] = y + hh;
  return true;
}

// The hot spot of a text; false without text or geometry.
bool textHotSpot(const ClWidget* w, float s, float R[4]) {
  // Must outlive the measuring below, since the request may point at text held in it.
  char16_t buffer[256];
  bool hasKey = false;
  const char16_t* text = uiWidgetText(w, buffer, &hasKey);
  if (!text) return false;
  UiPlacement p{};
  if (!uiReadPlacement(w, kTextLayout, &p)) return false;
  const UiTextRequest request{w->getIntByHash(h("pointSize")), p.placementFlags, p.x, p.y, p.alignFlags,
                              w->getFloatByHash(h("maxWidth")), w->getFloatByHash(h("maxHeight")), text};
  CanvasRect r{NAN, NAN, NAN, NAN};
  uiMeasureText(&r, request, UiFontRef{w->getIntByHash(kCanvas), 0, w->getIntByHash(h("fontName"))});
  if (std::isnan(r.left)) return false;
  R[0] = r.left, R[1] = r.right, R[2] = r.top, R[3] = r.bottom;
  const uint32_t f = pivotFlags(p.pivot);
  const float forcedW = w->getFloatByHash(h("forcedHotSpotWidth"));
  const float forcedH = w->getFloatByHash(h("forcedHotSpotHeight"));
  // Here the measured edges are moved directly: the left edge, the middle or the right edge is
  // kept according to the pivot, and a pivot with none of these flags leaves the measured width.
  if (forcedW != 0.0f) {
    const float W = s * forcedW;
    if (f & CANVAS_X_ABSOLUTE) {
      R[1] = R[0] + W;
    } else if (f & CANVAS_X_CENTRE) {
      const float mid = (R[0] + R[1]) * 0.5f;
      R[0] = mid - W * 0.5f;
      R[1] = mid + W * 0.5f;
    } else if (f & CANVAS_X_FAR) {
      R[0] = R[1] - W;
    }
  }
  if (forcedH != 0.0f) {
    const float H = s * forcedH;
    if (f & CANVAS_Y_ABSOLUTE) {
      R[3] = R[2] + H;
    } else if (f & CANVAS_Y_CENTRE) {
      const float mid = (R[2] + R[3]) * 0.5f;
      R[2] = mid - H * 0.5f;
      R[3] = mid + H * 0.5f;
    }
  }
  return true;
}

} // namespace

void ClWidget::updateHotSpot() {
  // An existing detector turns this call into a move, which happens only for widgets that ask for
  // recalculation; for the others a repeated call costs one lookup.
  const bool move = getPtrDetector() != nullptr;
  if (move && getIntByHash(h("alwaysRecalcHotSpotPos")) == 0) return;
  // Nothing is created or moved until the widget has finished its in-transition, nor while it goes
  // out. A detector that already exists is left alone here.
  if (getIntByHash(h("disabled")) != 0 || transitionDone == 0 || transitioningOut == 1) return;
  const Canvas* canvas = canvasFind(getIntByHash(kCanvas));
  const float s = canvas ? canvas->scale : 0.0f;
  const char* off = getStringByHash(h("textureName_off"));
  const char* roll = getStringByHash(h("textureName_rollover"));
  // The off image comes first, then the rollover image; the text is measured only when neither is
  // named.
  const char* image = off && off[0] ? off : roll && roll[0] ? roll : nullptr;
  const bool atlas = getIntByHash(kAtlas) != 0;
  float R[4] = {};
  bool made = false;
  if (image && !atlas) {
    made = imageHotSpot(this, image, s, R);
  } else if (image) {
    made = atlasHotSpot(this, image, s, R);
  } else {
    made = textHotSpot(this, s, R);
  }
  if (!made) return;
  // Kept in canvas pixels, before normalising and clipping, and stored even when no detector
  // results from this call.
  drawnRect[0] = R[0], drawnRect[1] = R[1], drawnRect[2] = R[2], drawnRect[3] = R[3];
  float nw = 0.0f, nh = 0.0f;
  // Only for an atlas image does the override's height, rather than its width, decide whether the
  // pair applies.
  if (!normalisingSize(this, image && atlas, &nw, &nh)) return;
  R[0] /= nw, R[1] /= nw, R[2] /= nh, R[3] /= nh;
  // A clip rectangle of zero width means no clipping. Its edges are in the same order and units as
  // R by now, which is why clipping comes after the division.
  if (uiClipRect[1] - uiClipRect[0] != 0.0f) {
    if (R[1] < uiClipRect[0] || R[0] > uiClipRect[1] || R[3] < uiClipRect[2] || R[2] > uiClipRect[3]) {
      // An all-zero rectangle has no width, so the test after clipping drops it.
      for (float& edge : R) edge = 0.0f;
    } else {
      // With a horizontal clip of 0.25 to 0.75, a spot from 0.70 to 0.80 shrinks to 0.70 to 0.75.
      // One that only touches the left or right clip edge ends with zero width and is dropped as
      // well.
      R[0] = std::fmax(R[0], uiClipRect[0]);
      R[1] = std::fmin(R[1], uiClipRect[1]);
      R[2] = std::fmax(R[2], uiClipRect[2]);
      R[3] = std::fmin(R[3], uiClipRect[3]);
    }
  }
  if (R[1] - R[0] == 0.0f) return;
  setDetector(this, R, move);
}

// Creates a detector once and never moves it. Unlike updateHotSpot it reads the plain texture name
// and applies neither forced sizes nor the clip rectangle, and it leaves drawnRect unchanged.
void ClWidget::createImageHotSpot() {
  if (getPtrDetector() || transitionDone == 0 || !visible) return;
  const char* image = getStringByHash(h("textureName"));
  if (!image || !image[0]) return;
  UiPlacement p{};
  if (!uiReadPlacement(this, kWidgetLayout, &p)) return;
  CanvasRect r{NAN, NAN, NAN, NAN};
  uiMeasureImage(&r, image, p.x, getIntByHash(kCanvas), p.y, p.placementFlags, p.alignFlags, 1.0f);
  if (std::isnan(r.left) || r.right - r.left == 0.0f) return;
  float nw = 0.0f, nh = 0.0f;
  if (!normalisingSize(this, false, &nw, &nh)) return;
  const float R[4] = {r.left / nw, r.right / nw, r.top / nh, r.bottom / nh};
  setDetector(this, R, false);
}

void ClWidget::destroyHotSpot() {
  if (PointerDetector* detector = static_cast<PointerDetector*>(getPtrDetector())) {
    uiDetectorDestroy(detector);
    // Clearing the pointer lets a later updateHotSpot or createImageHotSpot build a new detector.
    setPtrDetector(nullptr);
  }
}

// [SECTION] Tooltips and callbacks

void ClWidget::placeTooltip() {
  WidgetValueCell* cell = findValue(kWidgetLayout);
  if (!cell || !cell->data || cell->size < WIDGET_LAYOUT_Y_AT + 4) return;
  uint8_t* block = static_cast<uint8_t*>(cell->data);
  float position[2];
  std::memcpy(&position[0], block + WIDGET_LAYOUT_X_AT, 4);
  std::memcpy(&position[1], block + WIDGET_LAYOUT_Y_AT, 4);
  // The layout's own position is saved once, because it is overwritten below. Later calls add the
  // pointer to the saved position, not to the previous result.
  if (!hasValueByHash(h("originalTTPos"))) setOriginalTTPos(position[0], position[1]);
  float original[2];
  uiReadFloatPair(this, h("originalTTPos"), original);
  const Canvas* canvas = canvasFind(getIntByHash(kCanvas));
  const float bw = uiBackBufferWidth(), bh = uiBackBufferHeight();
  if (!canvas || canvas->scale == 0.0f || bw == 0.0f || bh == 0.0f) return;
  const float px = uiPointers[0].x * bw, py = uiPointers[0].y * bh;
  // Converts screen pixels to canvas units and adds the saved position as an offset: pointer at
  // 300, canvas left at 100, scale 2 and saved x 10 give 110. Adding to the last result instead
  // would give 210 on the next call.
  const float x = (px - canvas->rect.left) / canvas->scale + original[0];
  const float y = (py - canvas->rect.top) / canvas->scale + original[1];
  // Written straight into the widget's stored layout value, so whatever reads widgetLayout next
  // gets the new position.
  std::memcpy(block + WIDGET_LAYOUT_X_AT, &x, 4);
  std::memcpy(block + WIDGET_LAYOUT_Y_AT, &y, 4);
}

void systemImageRegisterWithMouse(ClWidget* self, const UiEventCall*) {
  if (self) self->updateHotSpot();
}

void systemUnregisterWithMouse(ClWidget* self, const UiEventCall*) {
  if (self) self->destroyHotSpot();
}

void systemShowTooltipIfPresent(ClWidget* self, const UiEventCall*) {
  if (!self || !self->visible) return;
  const int32_t id = self->getIntByHash(h("tooltipWidgetID"));
  // An id of 0 means the widget has no tooltip.
  ClWidget* tooltip = id ? uiFindWidgetByHash(id) : nullptr;
  if (!tooltip) return;
  // Fired before placing, so if a handler changes the tooltip's layout, placeTooltip still has the
  // last word on its position.
  tooltip->fireEvent(UI_EVENT_ON_TRANSITION_IN);
  tooltip->placeTooltip();
}

// Unlike showing, hiding does not ask whether self is visible, so a tooltip can still be dismissed
// after its owner has disappeared.
void systemHideTooltipIfPresent(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const int32_t id = self->getIntByHash(h("tooltipWidgetID"));
  if (ClWidget* tooltip = id ? uiFindWidgetByHash(id) : nullptr) tooltip->fireEventByName("onTransitionOut");
}
