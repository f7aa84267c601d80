// The drawing helpers' seams and the widget callbacks' shared readers, for the ui files
// and their tests; no promise to anyone else.
#pragma once

#include <cstdint>

#include "ui/ui_draw.h"

class ClWidget;
class ClTexture;
struct Font;

// [SECTION] Quad observer
// Every quad a helper emits, before the binding is looked up (tests record these; the
// shader may not exist there).
struct UiQuadRecord {
  int32_t layer;
  int32_t shaderHash;
  ClTexture* texture;  // null: untextured
  ClTexture* texture2; // the second texture, or null
  float x, y, width, height;
  uint32_t colour;
  float uvMin[2], uvMax[2];
};
using UiQuadObserver = void (*)(const UiQuadRecord& quad);
void uiSetQuadObserver(UiQuadObserver observer);
// An untextured quad over r (canvas pixels) with the shader of shaderHash, UVs 0..1.
void uiDrawQuadUntextured(int32_t layer, int32_t shaderHash, uint32_t colour, const CanvasRect& r);

// [SECTION] Text engine
// The text layout the UI lays text out with. The default engine finds fonts with fontFind
// and lays nothing out until the renderer's text layout is wired in (uiTextEngineNone).
struct UiTextDrawArgs {
  int32_t shaderHash;
  int32_t fillTextureHash;
  int32_t canvasHash;
  int32_t layer;
  uint32_t placementFlags;
  float x, y; // design units of the canvas
  uint32_t alignFlags;
  int32_t lineAlign; // 1 left, 2 centre, 4 right
  uint32_t colour;
  float shadowOffset[2]; // canvas pixels
  uint32_t shadowColour;
};

struct UiTextEngine {
  Font* (*findFont)(int32_t familyHash, int32_t pointSize, int64_t setHeight, int32_t* chosenPointSize);
  // A layout of text wrapped at maxWidth pixels (0: no wrap), or null. colourCodes 0 keeps
  // "##" as written.
  void* (*create)(Font* font, const char16_t* text, float maxWidth, int32_t colourCodes);
  void (*extent)(const void* layout, float* width, float* height);
  // Draws the layout; *out (not null) receives the covered rectangle in canvas pixels.
  void (*draw)(void* layout, const UiTextDrawArgs& args, CanvasRect* out);
  int32_t (*lineCount)(const void* layout);
  // The text units of line (colour changes and other non-text runs left out) into out
  // (capacity units, not terminated); the full length, which may exceed capacity.
  int32_t (*lineText)(const void* layout, int32_t line, char16_t* out, int32_t capacity);
  void (*destroy)(void* layout);
  // Right-to-left shaping on or off; returns the previous setting.
  int32_t (*setRightToLeft)(int32_t on);
};
// The engine in use (null restores the default).
void uiSetTextEngine(const UiTextEngine* engine);
const UiTextEngine& uiTextEngine();
// fontFind, and no layout (every create gives null).
const UiTextEngine& uiTextEngineNone();
// The renderer's text layout when the tree has it (ui/text_engine_layout.cpp), else
// uiTextEngineNone.
const UiTextEngine& uiTextEngineDefault();
// uiInit / uiShutdown: the layout's fill-texture lookup through the UI images.
void uiTextEngineInstallHooks(bool on);

// The foundation's text hook (foundation/debug/ui_text_hook.h) mapped onto uiDrawText;
// uiInit installs it.
struct UiTextCall;
void uiDrawTextFromHook(const UiTextCall& call);

// [SECTION] Widget readers

// A layout block's position and flags: anchor -> placement flags, pivot -> alignment
// flags (uiAnchorAlign; an index outside 0..8 reads as 0).
struct UiPlacement {
  float x, y;
  uint32_t placementFlags;
  uint32_t alignFlags;
  int32_t pivot; // the alignment index, 0..8
};
// false when the value is missing or its block is too short.
bool uiReadPlacement(const ClWidget* widget, int32_t hash, UiPlacement* out);
// A float pair; false (and 0, 0) when missing.
bool uiReadFloatPair(const ClWidget* widget, int32_t hash, float out[2]);
// The widget's text: dynamicUnicodeText when not empty, else dynamicText widened into
// buffer (256 units), else the localised text of localizedID; null when none resolves
// (*hasKey tells whether localizedID was non-zero, so the caller can tell "no text").
const char16_t* uiWidgetText(const ClWidget* widget, char16_t buffer[256], bool* hasKey);
// 1 when textAlign names "L", 2 "C", 4 "R", 1 otherwise.
int32_t uiTextAlignCode(const ClWidget* widget, int32_t hash);
// 1 when a name from layout data may be joined into an asset path: no "..", not rooted,
// no drive, shorter than 768.
int32_t uiAssetNameSafe(const char* name);
// The back-buffer size in pixels (0 before the device is up).
float uiBackBufferWidth();
float uiBackBufferHeight();

// [SECTION] Scroll areas

struct UiScrollArea {
  int32_t nameHash;
  ClWidget* owner;
  float x0, x1, y0, y1; // canvas pixels
  int32_t canvasHash;
  float renderYOffset;
  float scroll[2];
  int32_t counter;
};
// Areas registered (stable storage: records never move once made).
int32_t uiScrollAreaCount();
const UiScrollArea* uiScrollAreaAt(int32_t index);
// Set by systemRegisterScrollFingerArea; uiTick clears it at its end.
extern int32_t uiScrollAreaRegisteredThisFrame;
// uiShutdown: the list freed.
void uiScrollAreasRelease();

// [SECTION] Front-end seams
// The demo flag as the splash reads it (uiSetDemoModeQuery in ui.h).
int32_t uiDemoMode();
