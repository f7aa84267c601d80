// The button look: the values a button's renderer draws with ("curTexture",
// "curShader", "curTextShader", "curTextureLayer", "curTextLayer") and its two colours,
// chosen from "isRollover", "isOn" and "disabled".
//
// A colour change fades over the look's time when the widget's transition is done,
// and otherwise is set or restarted (so a fade that a transition runs keeps running
// towards the new colour). A missing colour reads 0 and a missing time 0 (at once).

#include "foundation/text/name_hash.h"
#include "ui/widget.h"

namespace {

constexpr int32_t h(const char* name) { return nameHash(name); }

// Text value `to` <- text value `from` ("" when missing).
void copyText(ClWidget* w, const char* to, int32_t from) {
  const char* text = w->getStringByHash(from);
  w->setString(to, text ? text : "");
}

// "Set" for a texture name: its first word is non-zero.
bool nameSet(const ClWidget* w, int32_t hash) { return w->getIntByHash(hash) != 0; }

void applyColour(ClWidget* w, ColourInterpolator& interp, int32_t colourHash, float seconds) {
  const uint32_t colour = static_cast<uint32_t>(w->getIntByHash(colourHash));
  if (w->transitionDone) {
    interp.fadeTo(seconds, colour, 0.0f);
  } else {
    interp.setOrRestart(colour);
  }
}

void applyColours(ClWidget* w, int32_t textureColour, int32_t textColour, int32_t timeHash) {
  const float seconds = w->getFloatByHash(timeHash);
  applyColour(w, w->textureColour, textureColour, seconds);
  applyColour(w, w->textColour, textColour, seconds);
}

} // namespace

void ClWidget::updateButtonLook() {
  constexpr int32_t kCurTextureLayer = h("curTextureLayer");
  constexpr int32_t kCurTextLayer = h("curTextLayer");
  constexpr int32_t kRolloverOverlay = h("rendererRolloverOverlay");
  constexpr int32_t kInTime = h("buttonRolloverInTime");
  constexpr int32_t kOutTime = h("buttonRolloverOutTime");
  const bool on = getIntByHash(h("isOn")) != 0;
  if (getIntByHash(h("isRollover")) != 0) {
    if (hasValueByHash(h("textureLayer_rollover"))) setIntByHash(kCurTextureLayer, getIntByHash(h("textureLayer_rollover")));
    if (hasValueByHash(h("textLayer_rollover"))) setIntByHash(kCurTextLayer, getIntByHash(h("textLayer_rollover")));
    const char* overlay = getStringByHash(h("textureName_rolloverOverlay"));
    if (overlay && overlay[0]) {
      setFlagByHash(kRolloverOverlay, 1);
      setIntByHash(kCurTextureLayer, getIntByHash(h("textureLayer")));
      copyText(this, "curTexture", h("textureName_off"));
      copyText(this, "curShader", h("textureShader_off"));
    }
    if (on) {
      if (nameSet(this, h("textureName_rollover_on"))) {
        copyText(this, "curTexture", h("textureName_rollover_on"));
        copyText(this, "curShader", h("textureShader_rollover_on"));
      }
      copyText(this, "curTextShader", h("textShader_rollover_on"));
      applyColours(this, h("textureColor_rollover_on"), h("textColor_rollover_on"), kInTime);
    } else {
      if (nameSet(this, h("textureName_rollover"))) {
        copyText(this, "curTexture", h("textureName_rollover"));
        copyText(this, "curShader", h("textureShader_rollover"));
      }
      copyText(this, "curTextShader", h("textShader_rollover"));
      applyColours(this, h("textureColor_rollover"), h("textColor_rollover"), kInTime);
    }
    return;
  }
  setIntByHash(kCurTextureLayer, getIntByHash(h("textureLayer")));
  setIntByHash(kCurTextLayer, getIntByHash(h("textLayer")));
  if (on) {
    applyColours(this, h("textureColor_on"), h("textColor_on"), kOutTime);
    if (nameSet(this, h("textureName_on"))) {
      copyText(this, "curTexture", h("textureName_on"));
      copyText(this, "curShader", h("textureShader_on"));
    }
    copyText(this, "curTextShader", h("textShader_on"));
  } else {
    applyColours(this, h("textureColor_off"), h("textColor_off"), kOutTime);
    if (nameSet(this, h("textureName_off"))) {
      copyText(this, "curTexture", h("textureName_off"));
      copyText(this, "curShader", h("textureShader_off"));
    } else {
      setString("curTexture", "");
      setString("curShader", "");
    }
    copyText(this, "curTextShader", h("textShader_off"));
  }
  if (getIntByHash(h("disabled")) != 0) {
    if (hasValueByHash(h("textColor_disabled"))) textColour.setNow(static_cast<uint32_t>(getIntByHash(h("textColor_disabled"))));
    if (hasValueByHash(h("textureColor_disabled"))) {
      textureColour.setNow(static_cast<uint32_t>(getIntByHash(h("textureColor_disabled"))));
    }
  }
  setFlagByHash(kRolloverOverlay, 0);
}
