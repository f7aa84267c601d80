/*
 * Keeps one table of six prompts' names and glyph textures and draws it through widget callbacks.
 * A refresh asks the slot source for a device slot, then fills promptName, promptGlyphPath and the
 * session's texture rows from either the keyboard bindings or the controller backend. The render
 * callbacks only read what the last refresh stored: a null glyph means text, a texture means an
 * image. The arrow renderer uses none of this state and shares only the layout helpers.
 */
#include "frontend/prompts.h"

#include <cstdio>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "frontend/grid_text.h"
#include "frontend/key_binding.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "platform/input/controller_backend.h"
#include "render/texture.h"
#include "ui/focus.h"
#include "ui/widget.h"

// Row order is part of the contract: the render callbacks pass fixed indices 0 to 5, and
// promptGlyph derives the session row from the same index. keyAction indexes both the profile's
// keys and kControllerDigitalNames, so one number has to suit both tables.
const PromptDef kPrompts[PROMPT_COUNT] = {
    {"select", 5, INPUT_ACTION_SET_MENU, "steamSelect"},
    {"back", 6, INPUT_ACTION_SET_MENU, "steamBack"},
    {"lbselect", 21, INPUT_ACTION_SET_LEADERBOARD, "steamBack"},
    {"lbback", 19, INPUT_ACTION_SET_LEADERBOARD, "steamBack"},
    {"lbchange", 20, INPUT_ACTION_SET_LEADERBOARD, "steamBack"},
    {"start", 4, INPUT_ACTION_SET_MENU, "steamStart"},
};

char promptName[PROMPT_COUNT][PROMPT_NAME_CHARS] = {};
char promptGlyphPath[PROMPT_COUNT][PROMPT_PATH_CHARS] = {};

namespace {

PromptSlotSource g_slotSource = nullptr;
PromptGlyphLoader g_glyphLoader = nullptr;

constexpr float kZvWideToFullX = 4.8241205f; // 1920 / 398
constexpr float kZvWideToFullY = 4.821429f;  // 1080 / 224
constexpr int32_t kGlyphLayer = 2810;
constexpr float kGlyphSize = 48.0f;

// Null becomes an empty name, and a name longer than 63 characters is cut but still terminated.
void setName(int32_t prompt, const char* text) {
  std::snprintf(promptName[prompt], PROMPT_NAME_CHARS, "%s", text ? text : "");
}

void keyboardNames() {
  for (int32_t i = 0; i < PROMPT_COUNT; ++i) {
    setName(i, keyCodeName(userProfile ? userProfile->keys[kPrompts[i].keyAction] : PROFILE_KEY_NOT_SET));
    // Null sends the renderer to its text branch. The stored path may stay, since it is compared
    // only while the glyph is non-null, so a return to a pad loads the image again.
    promptGlyph(i) = nullptr;
  }
}

void imageRender(ClWidget* widget) {
  if (const UiCallbackEntry* entry = uiFindCallback(nameHash("systemImageRender"))) entry->fn(widget, nullptr);
}

// Null unless the cell holds a full block, so callers can copy WIDGET_LAYOUT_BLOCK_BYTES without
// reading past its end; they keep their zeroed block otherwise.
const uint8_t* textLayout(const ClWidget* widget) {
  const WidgetValueCell* cell = widget->findValue(nameHash("textLayout"));
  return cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES ? static_cast<const uint8_t*>(cell->data) : nullptr;
}

// The block is raw bytes, so floats go in and out by memcpy, which needs no alignment and breaks
// no aliasing rule.
float floatAt(const uint8_t* block, uint32_t at) {
  float v;
  std::memcpy(&v, block + at, sizeof v);
  return v;
}
void putFloat(uint8_t* block, uint32_t at, float v) { std::memcpy(block + at, &v, sizeof v); }

void glyphRender(ClWidget* self, int32_t prompt) {
  if (!self) return;
  ClTexture* glyph = promptGlyph(prompt);
  if (!glyph) {
    ZANT_BlueTextRender(self, nullptr);
    return;
  }
  // Scaling is done on a copy. Writing it back to "textLayout" would multiply the position again
  // on the next draw. For example x 199, y 112 becomes about 960 and 537, the 3 being taken off
  // after scaling.
  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
  if (const uint8_t* layout = textLayout(self)) std::memcpy(block, layout, sizeof block);
  putFloat(block, WIDGET_LAYOUT_X_AT, floatAt(block, WIDGET_LAYOUT_X_AT) * kZvWideToFullX);
  putFloat(block, WIDGET_LAYOUT_Y_AT, floatAt(block, WIDGET_LAYOUT_Y_AT) * kZvWideToFullY - 3.0f);
  self->setLayoutByHash(nameHash("widgetLayout"), block);
  // The image callback receives only the widget and no arguments, so everything about the picture
  // has to be stored as widget values before the call.
  self->setInt("imageLayer", kGlyphLayer);
  self->setString("textureName", kPrompts[prompt].textureName);
  self->setHash("atlas", 0);
  self->setPtr(nameHash("TEXTURE_OVERRIDE"), glyph);
  self->setHashOfText("textureShader", "sh_blend_tex_mult_color");
  self->setFloat("forcedWidth", kGlyphSize);
  self->setFloat("forcedHeight", kGlyphSize);
  // The position is now in full-canvas units, so the canvas must match during the draw. It is set
  // to "ZVWide" afterwards, whatever it was before.
  self->setHashOfText("canvas", "FULL");
  imageRender(self);
  self->setHashOfText("canvas", "ZVWide");
}

} // namespace

// Two prompts share a row: prompt 5 is rows[2][1]. A bad index yields a dummy slot that is nulled
// on each such call, so a value written through it is not seen by the next one.
ClTexture*& promptGlyph(int32_t prompt) {
  static ClTexture* none = nullptr;
  ClTexture** rows[4] = {gameSessionPairs.promptGlyphs21, gameSessionPairs.promptGlyphs22,
                         gameSessionPairs.promptGlyphs23, gameSessionPairs.promptGlyphs24};
  if (prompt < 0 || prompt >= PROMPT_COUNT) {
    none = nullptr;
    return none;
  }
  return rows[prompt / 2][prompt % 2];
}

PromptSlotSource frontEndPromptsSetSlotSource(PromptSlotSource source) {
  PromptSlotSource previous = g_slotSource;
  g_slotSource = source;
  return previous;
}

void frontEndPromptsSetGlyphLoader(PromptGlyphLoader loader) { g_glyphLoader = loader; }

// Without a source the slot is -1, which the range check rejects.
void frontEndRefreshButtonPrompts() { frontEndRefreshButtonPromptsForSlot(g_slotSource ? g_slotSource() : -1); }

void frontEndRefreshButtonPromptsForSlot(int32_t slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  if (inputSlots.type[slot] == INPUT_SLOT_KEYBOARD) {
    keyboardNames();
    return;
  }
  const uint64_t handle = inputSlots.handle[slot];
  ClInputHWtoECPlatform* platform = inputPlatform();
  ClControllerBackend* pads = platform ? platform->controllerBackend() : nullptr;
  // Returning here leaves the names and glyphs of the previous refresh in place.
  if (handle == 0 || !pads) return;
  for (int32_t i = 0; i < PROMPT_COUNT; ++i) {
    const PromptDef& def = kPrompts[i];
    int32_t origins[8] = {};
    const int32_t n = pads->digitalActionOrigins(handle, pads->actionSetHandle(kControllerActionSetNames[def.actionSet]),
                                                 pads->digitalActionHandle(kControllerDigitalNames[def.keyAction]),
                                                 origins, 8);
    // An action with no origin keeps its old name and glyph; with several origins only the first
    // is shown.
    if (n < 1) continue;
    setName(i, pads->originName(origins[0]));
    char path[PROMPT_PATH_CHARS];
    // No path drops the image but keeps the name just set, so the prompt can still be drawn as
    // text.
    if (!pads->originGlyphPath(origins[0], path, sizeof path)) {
      promptGlyph(i) = nullptr;
      promptGlyphPath[i][0] = 0;
      continue;
    }
    // The glyph test comes first so that a failed load, which leaves null beside a stored path, is
    // tried again on the next refresh.
    if (promptGlyph(i) && std::strcmp(path, promptGlyphPath[i]) == 0) continue;
    char alias[32];
    // The alias follows from the path, so the same image gets the same alias for whichever prompt
    // asks. The prefix and a signed 32-bit number fit easily in 32 characters.
    std::snprintf(alias, sizeof alias, "texButton%d", static_cast<int>(nameHash(path)));
    promptGlyph(i) = g_glyphLoader ? g_glyphLoader(path, alias) : textureLoadFromAbsolutePath(path, alias);
    std::memcpy(promptGlyphPath[i], path, sizeof path);
  }
}

void frontEndPromptsClear() {
  for (int32_t i = 0; i < PROMPT_COUNT; ++i) {
    promptName[i][0] = 0;
    promptGlyphPath[i][0] = 0;
    promptGlyph(i) = nullptr;
  }
}

// An unknown prompt name leaves the widget's text as it was.
void ZANTSetTextToButtonName(ClWidget* self, const UiEventCall* call) {
  if (!self) return;
  const char* name = uiArgText(call, 0);
  for (int32_t i = 0; i < PROMPT_COUNT; ++i) {
    if (std::strcmp(name, kPrompts[i].name) == 0) {
      self->setDynamicText(promptName[i]);
      return;
    }
  }
}

void ZANT_NavSelectRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 0); }
void ZANT_NavBackRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 1); }
void ZANT_NavLBSelectRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 2); }
void ZANT_NavLBBackRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 3); }
void ZANT_NavLBChangeRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 4); }
void ZANT_NavStartRender(ClWidget* self, const UiEventCall*) { glyphRender(self, 5); }

// Worked case: x 200, y 100, pointSize 24, w 96. Pivot 7 gives x 200 - 48 - 32 = 120 and y 116 -
// 12 - 18 + 12 = 98. Pivot 8 takes off another half width, giving x 72, and has no final 12,
// giving y 86.
void promptArrowPosition(float x, float y, int32_t pivot, int32_t pointSize, float w, float* outX, float* outY) {
  const float half = static_cast<float>(pointSize) / 2.0f;
  x = x - w / 2.0f - 32.0f;
  y = y + 16.0f;
  if (pivot == 8) {
    x -= w / 2.0f;
    y -= half;
  } else if (pivot == 7) {
    y -= half;
  }
  if (pointSize == 24) {
    y -= 18.0f;
    if (pivot == 7) y += 12.0f;
  }
  *outX = x;
  *outY = y;
}

// Draws the text for every button, then the arrow only for the widget that holds the focus, so the
// text call has to stay ahead of the focus test.
void systemButtonRenderWithArrow(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  frontEndGridTextRender(self, 0, 0, 0, 0);
  const int32_t pointSize = self->getInt("pointSize");
  size_t n = 0;
  // Dynamic text wins over the localized one; with neither, the length stays 0 and the arrow is
  // placed as for an empty text.
  if (self->hasDynamicUnicodeText()) {
    n = wideLength(self->getDynamicUnicodeText());
  } else if (const char16_t* text = locGetTextByHash(self->getIntByHash(nameHash("localizedID")))) {
    n = wideLength(text);
  }
  // An estimate that counts each character as pointSize wide: 5 characters at 24 give 120.
  const float w = static_cast<float>(n) * static_cast<float>(pointSize);
  if (uiFocusFor(16) != self) return;
  self->setHashOfText("atlas", "UIAtlas");
  self->setString("textureName", "IM-ArrowSmall");
  self->setInt("imageLayer", self->getInt("textLayer"));
  if (self->getIntByHash(nameHash("canvas")) == nameHash("FULL")) {
    self->setString("textureName", "IM-ArrowFull");
    self->setHashOfText("atlas", "UIAtlasFull");
  }
  self->setFloat("forcedWidth", 0.0f);
  self->setFloat("forcedHeight", 0.0f);
  self->setHashOfText("textureShader", "sh_blend_tex_premult_color");
  self->textureColour.setNow(0xFFFFFFFFu);
  // The arrow's position goes to "widgetLayout" while "textLayout" is only read, so the next frame
  // starts again from the unshifted text position.
  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
  if (const uint8_t* layout = textLayout(self)) std::memcpy(block, layout, sizeof block);
  int32_t pivot = 0;
  std::memcpy(&pivot, block + WIDGET_LAYOUT_PIVOT_AT, sizeof pivot);
  float x = 0.0f;
  float y = 0.0f;
  promptArrowPosition(floatAt(block, WIDGET_LAYOUT_X_AT), floatAt(block, WIDGET_LAYOUT_Y_AT), pivot, pointSize, w, &x,
                      &y);
  putFloat(block, WIDGET_LAYOUT_X_AT, x);
  putFloat(block, WIDGET_LAYOUT_Y_AT, y);
  self->setLayoutByHash(nameHash("widgetLayout"), block);
  imageRender(self);
}
