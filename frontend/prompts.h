// Button prompts: what the navigation prompts ("select", "back", "start" and the three
// leaderboard prompts) show for the device whose prompts are shown: the bound key's name
// for the keyboard, the controller's origin name and glyph image for a pad. Also the
// button text with an arrow beside the focused button.
//  - A glyph texture is loaded once per distinct path and kept while the prompt's path
//    stays the same; a path that does not fit (768 characters or more) gives no glyph.
//  - A prompt slot outside 0..15 (-1 before any device gave input) refreshes nothing.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClTexture;
class ClWidget;

constexpr int32_t PROMPT_COUNT = 6;
constexpr int32_t PROMPT_NAME_CHARS = 64;
constexpr int32_t PROMPT_PATH_CHARS = 768;

struct PromptDef {
  const char* name;        // "select" ...
  int32_t keyAction;       // key binding action (key_binding.h)
  int32_t actionSet;       // INPUT_ACTION_SET_*
  const char* textureName; // the glyph renderer's "textureName"
};
extern const PromptDef kPrompts[PROMPT_COUNT];

extern char promptName[PROMPT_COUNT][PROMPT_NAME_CHARS];
extern char promptGlyphPath[PROMPT_COUNT][PROMPT_PATH_CHARS];
// The prompt's glyph texture slot (in the session's rows 21-24), null = no glyph.
ClTexture*& promptGlyph(int32_t prompt);

// Where the shown device's slot comes from (the front-end mode's prompt device); null:
// none, so every refresh does nothing. Returns the previous one.
using PromptSlotSource = int32_t (*)();
PromptSlotSource frontEndPromptsSetSlotSource(PromptSlotSource source);
// How a glyph is loaded (tests count loads); null restores textureLoadFromAbsolutePath.
using PromptGlyphLoader = ClTexture* (*)(const char* path, const char* alias);
void frontEndPromptsSetGlyphLoader(PromptGlyphLoader loader);

// The refresh for the slot the source names.
void frontEndRefreshButtonPrompts();
void frontEndRefreshButtonPromptsForSlot(int32_t slot);
// Every name empty and every glyph forgotten (the FrontEnd mode's enter).
void frontEndPromptsClear();

void ZANTSetTextToButtonName(ClWidget* self, const UiEventCall* call); // text prompt name
void ZANT_NavSelectRender(ClWidget* self, const UiEventCall* call);
void ZANT_NavBackRender(ClWidget* self, const UiEventCall* call);
void ZANT_NavLBSelectRender(ClWidget* self, const UiEventCall* call);
void ZANT_NavLBBackRender(ClWidget* self, const UiEventCall* call);
void ZANT_NavLBChangeRender(ClWidget* self, const UiEventCall* call);
void ZANT_NavStartRender(ClWidget* self, const UiEventCall* call);
void systemButtonRenderWithArrow(ClWidget* self, const UiEventCall* call);

// The arrow's layout x and y for a text of width w (units x pointSize) at the text
// layout's x, y with that pivot (systemButtonRenderWithArrow's placement).
void promptArrowPosition(float x, float y, int32_t pivot, int32_t pointSize, float w, float* outX, float* outY);

// The glyph and arrow draws go through the callback registered as "systemImageRender";
// without one they set the widget's values and draw nothing.
