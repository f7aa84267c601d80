// Button callbacks: loading the look, fades in and out, focus, click switches, held
// events, enabling and disabling, and the renderer (image from an atlas or a UI image,
// then the text in the image's rectangle or its own box).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/audio/audio_manager.h"
#include "render/canvas.h"
#include "ui/callbacks_internal.h"
#include "ui/focus.h"
#include "ui/ui.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"
#include "render/texture.h"

namespace {

constexpr int32_t h(const char* name) { return nameHash(name); }

// Set to the fade's length by the two fades to and from alpha, and tested by
// systemButtonClickSwitch.
constexpr int32_t kTransitionTimer = h("transitionTimer");
constexpr int32_t kTimeUntilHeld = h("TimeUntilButtonHeldEvent");
constexpr int32_t kButtonHeld = h("ButtonHeld");

uint32_t colourOf(const ClWidget* w, int32_t hash) { return static_cast<uint32_t>(w->getIntByHash(hash)); }

// Never returns null, so callers can test text[0], hash it or format it directly.
const char* textOf(const ClWidget* w, int32_t hash) {
  const char* text = w->getStringByHash(hash);
  return text ? text : "";
}

void copyString(ClWidget* w, const char* to, int32_t from) { w->setString(to, textOf(w, from)); }

// Sets visible (firing onBecomeVisible or onBecomeInvisible when it changes), the direct
// children recursively.
void showWithChildren(ClWidget* w, int32_t flag) {
  w->setVisible(flag);
  for (int32_t i = 0; i < w->children.count; ++i) w->children.items[i]->setVisibleRecursively(flag);
}

// The look a fade in or an immediate transition in shows: the _on or the _off values.
struct Look {
  // The fields are hashes of property names, not values; showLook reads the values through textOf
  // and colourOf.
  int32_t textureName, textureShader, textureColour, textShader, textColour;
};
Look lookOf(const ClWidget* w) {
  if (w->getIntByHash(h("isOn")) != 0) {
    return {h("textureName_on"), h("textureShader_on"), h("textureColor_on"), h("textShader_on"), h("textColor_on")};
  }
  return {h("textureName_off"), h("textureShader_off"), h("textureColor_off"), h("textShader_off"), h("textColor_off")};
}

// Steps 5 and 6 of the load.
void loadColoursAndLayers(ClWidget* w) {
  w->textureColour.setNow(colourOf(w, h("textureColor_off")));
  w->textColour.setNow(colourOf(w, h("textColor_off")));
  w->setIntByHash(h("curTextureLayer"), w->getIntByHash(h("textureLayer")));
  w->setIntByHash(h("curTextLayer"), w->getIntByHash(h("textLayer")));
}

// Reaches one level only. A deeper level is reached when a child's handler for the event fires it
// on its own children, as systemButtonDisableRecursively and systemButtonEnableRecursively do.
void fireOnDirectChildren(ClWidget* w, const char* event) {
  for (int32_t i = 0; i < w->children.count; ++i) w->children.items[i]->fireEventByName(event);
}

} // namespace

void uiColourFadeBetween(ColourInterpolator* interp, float seconds, uint32_t startColour, uint32_t endColour,
                         float delay) {
  // Both ends come from the caller, so the interpolator's current colour plays no part in the
  // parameters.
  ColourParams params{};
  params.type = COLOUR_INTERP_FADE;
  params.ease = INTERP_EASE_LINEAR;
  params.startColour = startColour;
  params.targetColour = endColour;
  params.delay = delay;
  params.duration = seconds;
  interp->start(params);
}

// [SECTION] Enable and disable

void ClWidget::disableButton() {
  destroyHotSpot();
  setFlagByHash(h("disabled"), 1);
  setFlagByHash(h("gridDisabled"), 1);
  // A button without a disabled colour keeps its present one; read unchecked, a missing colour
  // would be 0.
  if (hasValueByHash(h("textColor_disabled"))) textColour.setNow(colourOf(this, h("textColor_disabled")));
  if (hasValueByHash(h("textureColor_disabled"))) textureColour.setNow(colourOf(this, h("textureColor_disabled")));
}

void ClWidget::enableButton() {
  setFlagByHash(h("gridDisabled"), 0);
  setFlagByHash(h("disabled"), 0);
  const bool on = getIntByHash(h("isOn")) != 0;
  // Focus is taken from the focus system and not from isRollover, then joined with isOn to a
  // suffix: focused and on gives "textureColor_rollover_on", neither gives "textureColor_off".
  const bool focused = uiFocusEntryOf(this) != nullptr;
  const char* suffix = focused ? (on ? "_rollover_on" : "_rollover") : (on ? "_on" : "_off");
  char valueName[48];
  std::snprintf(valueName, sizeof valueName, "textureColor%s", suffix);
  textureColour.setNow(colourOf(this, ::nameHash(valueName)));
  std::snprintf(valueName, sizeof valueName, "textColor%s", suffix);
  textColour.setNow(colourOf(this, ::nameHash(valueName)));
}

// [SECTION] Load and transitions

void systemButtonLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // Tells updateButtonLook that no transition runs, so a later colour change fades over the look's
  // time.
  self->transitionDone = 1;
  // With an atlas the texture name is an image inside it, as systemButtonRender draws it, so no
  // separate image is queued. curTexture isn't set either in that case.
  const bool noAtlas = self->getIntByHash(h("atlas")) == 0;
  const char* off = textOf(self, h("textureName_off"));
  if (off[0] && noAtlas) {
    copyString(self, "curShader", h("textureShader_off"));
    self->setString("curTexture", off);
    uiImageQueueDeferred(off, false);
  }
  const char* roll = textOf(self, h("textureName_rollover"));
  if (roll[0] && noAtlas) uiImageQueueDeferred(roll, false);
  copyString(self, "curTextShader", h("textShader_off"));
  loadColoursAndLayers(self);
}

// Queues both images whether or not an atlas is set, with true as second argument, and leaves
// curTexture, curShader and curTextShader as they are.
void systemButtonLocalizedLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 1;
  const char* off = textOf(self, h("textureName_off"));
  if (off[0]) uiImageQueueDeferred(off, true);
  const char* roll = textOf(self, h("textureName_rollover"));
  if (roll[0]) uiImageQueueDeferred(roll, true);
  loadColoursAndLayers(self);
}

namespace {

// Steps 2-4 of the fade in; fade false sets the colours at once.
void showLook(ClWidget* self, float seconds, bool fade) {
  const Look look = lookOf(self);
  const char* texture = textOf(self, look.textureName);
  const uint32_t textureColour = colourOf(self, look.textureColour);
  const uint32_t textColour = colourOf(self, look.textColour);
  // Without a texture name, curTexture, curShader and the texture colour stay as they are; the
  // text part is still applied.
  if (texture[0]) {
    copyString(self, "curShader", look.textureShader);
    self->setString("curTexture", texture);
    if (fade) {
      // Starts from the target colour at alpha 0, so only alpha moves and no tint of the earlier
      // colour shows.
      uiColourFadeBetween(&self->textureColour, seconds, uiWithAlpha(textureColour, 0), textureColour, 0.0f);
    } else {
      self->textureColour.setNow(textureColour);
    }
  }
  copyString(self, "curTextShader", look.textShader);
  if (fade) {
    uiColourFadeBetween(&self->textColour, seconds, uiWithAlpha(textColour, 0), textColour, 0.0f);
  } else {
    self->textColour.setNow(textColour);
  }
}

} // namespace

void systemButtonTransitionInFromAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("buttonTransitionInTime"));
  self->transitionDone = 0;
  self->transitioningOut = 0;
  self->setFloatByHash(kTransitionTimer, d);
  self->eventMask &= ~3;
  showLook(self, d, true);
}

// Puts the widget in its end state in one call: visible with its children, the static children's
// transition fired, then the colours set with no fade. transitionTimer is left as it was.
void systemButtonImmediateTransitionIn(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 1;
  self->transitioningOut = 0;
  showWithChildren(self, 1);
  self->fireTransitionInOnStaticChildren();
  showLook(self, 0.0f, false);
}

void systemButtonTransitionOutToAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("buttonTransitionOutTime"));
  self->transitionDone = 0;
  self->transitioningOut = 1;
  self->setFloatByHash(kTransitionTimer, d);
  self->eventMask &= ~3;
  // Starts from the colours on show, so leaving during a fade in goes on from the half-faded alpha
  // instead of jumping to full.
  const uint32_t texture = self->textureColour.currentColour;
  const uint32_t text = self->textColour.currentColour;
  uiColourFadeBetween(&self->textureColour, d, texture, uiWithAlpha(texture, 0), 0.0f);
  uiColourFadeBetween(&self->textColour, d, text, uiWithAlpha(text, 0), 0.0f);
}

// Keeps the colour and drops only alpha. Hiding comes before onTransitionOut, so handlers run with
// the widget already set invisible.
void systemButtonImmediateTransitionOut(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 1;
  self->transitioningOut = 1;
  self->textureColour.setNow(uiWithAlpha(self->textureColour.currentColour, 0));
  self->textColour.setNow(uiWithAlpha(self->textColour.currentColour, 0));
  showWithChildren(self, 0);
  self->fireEventOnActiveChildren("onTransitionOut");
}

// [SECTION] Focus, switching and held events

void systemButtonClickSwitch(ClWidget* self, const UiEventCall* call) {
  if (!self || !uiCallHas(call, 2) || !self->hasValueByHash(kTransitionTimer)) return;
  // Ignores clicks until the timer is at -0.5 or below: 0.2, 0 and -0.4 are refused, -0.5 passes.
  if (self->getFloatByHash(kTransitionTimer) > -0.5f) return;
  ClWidget* switcher = uiCallWidget(call, 0);
  ClWidget* target = uiCallWidget(call, 1);
  if (switcher && target) switcher->switchTo(target);
}

void systemButtonGrabFullFocus(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const char* cue = self->getStringByHash(h("gridMoveCueName"));
  const char* event = self->getStringByHash(h("gridMoveEventName"));
  // The default sounds play only when both names are missing. With just a cue name set, the cue
  // plays and no event does.
  if (!cue && !event) {
    ClAudioManager::playCue("UIMove");
    ClAudioManager::playEventOneShot("UIMove");
  } else {
    if (cue) ClAudioManager::playCue(cue);
    if (event) ClAudioManager::playEventOneShot(event);
  }
  uiSetFocus(self, UI_SOURCE_ANY);
}

void systemButtonGetFocus(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->setFlagByHash(h("isRollover"), 1);
  self->updateButtonLook();
}

void systemButtonLoseFocus(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->setFlagByHash(h("isRollover"), 0);
  self->updateButtonLook();
}

void systemButtonStartHeldEventTimer(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // The first wait has its own length; systemButtonTickHeldEvent uses timeUntilNextHeldEvents for
  // the later ones.
  self->setFloatByHash(kTimeUntilHeld, self->getFloatByHash(h("timeUntilFirstHeldEvent")));
  self->setFlagByHash(kButtonHeld, 1);
}

void systemButtonTickHeldEvent(ClWidget* self, const UiEventCall*) {
  if (!self || self->getIntByHash(kButtonHeld) == 0) return;
  // Hiding ends the hold for good: showing the button again doesn't resume it until the timer is
  // started anew.
  if (!self->visible) {
    self->setFlagByHash(kButtonHeld, 0);
    return;
  }
  const float t = self->getFloatByHash(kTimeUntilHeld) - uiClockStep(UI_CLOCK_GAMEPLAY);
  // At most one event per tick, and the overshoot is dropped: 0.010 left and a step of 0.016 gives
  // -0.006, so the event fires and a full new wait is set. The wait is written after the event,
  // replacing any value a handler gave the timer.
  if (t < 0.0f) {
    self->fireEventByName("onHeldButtonEvent");
    self->setFloatByHash(kTimeUntilHeld, self->getFloatByHash(h("timeUntilNextHeldEvents")));
  } else {
    self->setFloatByHash(kTimeUntilHeld, t);
  }
}

void systemButtonStopHeldEventTimer(ClWidget* self, const UiEventCall*) {
  if (self) self->setFlagByHash(kButtonHeld, 0);
}

void systemDisableButton(ClWidget*, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  if (ClWidget* w = name ? uiFindWidget(name) : nullptr) w->disableButton();
}

void systemButtonDisableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->disableButton();
  fireOnDirectChildren(self, "onRecursivelyDisable");
}

void systemButtonEnableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->enableButton();
  fireOnDirectChildren(self, "onRecursivelyEnable");
}

// [SECTION] Render

void systemButtonRender(ClWidget* self, const UiEventCall*) {
  // Draws the image first and the text second, since the text can take its box from the rectangle
  // the image filled. An atlas image reports that rectangle, a UI image here doesn't.
  if (!self) return;
  self->updateHotSpot();
  if (const int32_t tip = self->getIntByHash(h("tooltipWidgetID"))) {
    if (ClWidget* tooltip = uiFindWidgetByHash(tip)) tooltip->placeTooltip();
  }
  const int32_t canvasHash = self->getIntByHash(h("canvas"));
  const Canvas* canvas = canvasFind(canvasHash);
  const char* cur = textOf(self, h("curTexture"));
  const int32_t atlas = self->getIntByHash(h("atlas"));
  UiPlacement image{};
  const bool hasImagePlace = uiReadPlacement(self, h("widgetLayout"), &image);
  bool imageDrawn = false;
  bool pushed = false;
  CanvasRect drawn{};
  if (atlas != 0 && cur[0] && canvas && hasImagePlace) {
    char name[WIDGET_TEXT_CHARS + CANVAS_SUFFIX_CHARS];
    std::snprintf(name, sizeof name, "%s%s", cur, canvas->suffix);
    // NaN marks "nothing drawn", as 0 would be a valid edge. Only a rectangle the draw call filled
    // in is pushed and used for the text.
    CanvasRect rect{NAN, NAN, NAN, NAN};
    uiDrawAtlasImage(atlas, nameHash(name), nameHash(textOf(self, h("curShader"))), self->textureColour.currentColour,
                     canvasHash, self->getIntByHash(h("curTextureLayer")), image.x, image.y, image.placementFlags,
                     image.alignFlags, 1.0f, &rect);
    // Goes over the base image at the same place and in the same colour, on its own layer. No
    // rectangle is asked for, so the text still follows the base image.
    if (self->getIntByHash(h("rendererRolloverOverlay")) != 0) {
      std::snprintf(name, sizeof name, "%s%s", textOf(self, h("textureName_rolloverOverlay")), canvas->suffix);
      uiDrawAtlasImage(atlas, nameHash(name), nameHash(textOf(self, h("curShader"))), self->textureColour.currentColour,
                       canvasHash, self->getIntByHash(h("textureLayer_rollover")), image.x, image.y,
                       image.placementFlags, image.alignFlags, 1.0f, nullptr);
    }
    if (!std::isnan(rect.left)) {
      drawn = rect;
      const int32_t before = uiCanvasDepth();
      uiCanvasPush(drawn);
      // Comparing depths shows whether the push took effect, so the pop below never removes an
      // entry that isn't this button's.
      pushed = uiCanvasDepth() > before;
      imageDrawn = true;
    }
  } else if (atlas == 0 && cur[0] && canvas && hasImagePlace) {
    ClTexture* second = nullptr;
    const char* name2 = textOf(self, h("textureName2"));
    if (name2[0]) {
      // Prefers a texture found under the plain name, then the image variant for the canvas's
      // asset height. If neither is found, second stays null and the image is drawn without it.
      second = textureFind(name2);
      if (!second) {
        if (const UiImage* variant = uiImageFindVariantByName(name2, canvas->assetHeight)) second = variant->pickedTexture;
      }
    }
    uiDrawImage(cur, nameHash(textOf(self, h("curShader"))), self->textureColour.currentColour, canvasHash,
                self->getIntByHash(h("imageLayer")), image.x, image.y, image.placementFlags, image.alignFlags, 1.0f,
                nullptr, second);
  }
  char16_t buffer[256];
  bool hasKey = false;
  const char16_t* text = uiWidgetText(self, buffer, &hasKey);
  if (!text && !hasKey) return; // no localizedID: no text at all (a pushed image stays)
  float shadow[2];
  uiReadFloatPair(self, h("textShadowOffset"), shadow);
  const uint32_t shadowColour =
      shadow[0] != 0.0f || shadow[1] != 0.0f ? colourOf(self, h("textShadowColor")) : 0u;
  float boxW = self->getFloatByHash(h("maxWidth"));
  float boxH = self->getFloatByHash(h("maxHeight"));
  // Needs an atlas image that was really drawn; otherwise the text falls back to maxWidth and
  // maxHeight.
  const bool relative = self->getIntByHash(h("textRelativeToImage")) != 0 && imageDrawn;
  // Clamping is the default: a missing clampTextToImage counts as on, and only an explicit 0 turns
  // it off.
  const bool clampOff = self->hasValueByHash(h("clampTextToImage")) && self->getIntByHash(h("clampTextToImage")) == 0;
  if (relative && !clampOff) {
    // Canvas pixels back to design units: the text box is scaled by the canvas again.
    const float s = canvas && canvas->scale != 0.0f ? canvas->scale : 1.0f;
    boxW = (drawn.right - drawn.left) / s;
    boxH = (drawn.bottom - drawn.top) / s;
  } else if (!relative && pushed) {
    // Text that isn't relative is placed in the enclosing canvas, so the image's rectangle must go
    // first. For relative text it stays pushed, clamped or not.
    uiCanvasPop();
  }
  UiPlacement place{};
  if (!uiReadPlacement(self, h("textLayout"), &place)) return;
  const UiFontRef font{canvasHash, nameHash(textOf(self, h("curTextShader"))), self->getIntByHash(h("fontName"))};
  uiDrawText(font, self->getIntByHash(h("curTextLayer")), self->getIntByHash(h("pointSize")), place.placementFlags,
             place.x, place.y, place.alignFlags, true, boxW, boxH, uiTextAlignCode(self, h("textAlign")),
             self->textColour.currentColour, text, nullptr, 0, shadow, shadowColour);
}
