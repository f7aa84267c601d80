// The one UI text call the foundation needs, as a hook: the UI system installs its text
// drawer; until then nothing is drawn.
// Results: none (the drawer draws or drops the text).
#pragma once

#include <cstdint>

struct UiTextContext {
  int32_t canvasHash; // nameHash of the canvas
  int32_t shaderHash; // nameHash of the shader
  int32_t fontHash;   // nameHash of the font family
};

struct UiTextCall {
  UiTextContext context;
  uint32_t drawKey;
  int32_t size;
  uint32_t alignFlags;
  float x, y; // canvas units
  uint32_t flags2;
  int32_t fitToBox; // with a box: the size steps down until the text fits
  float boxWidth, boxHeight; // 0 for none
  int32_t option;
  void* passThrough;     // handed on to the layout unchanged
  const char16_t* text;  // NUL-terminated UTF-16, valid for the call only
  const void* clips;     // optional clip list
  int32_t clipCount;
  float scale[2];
  uint32_t argb;
};

// Draws one text; draws nothing when no font of the family and size is loaded.
using UiDrawTextFn = void (*)(const UiTextCall& call);

// Installs the drawer (null: none, texts are dropped).
void uiSetDrawTextHook(UiDrawTextFn hook);
// Passes the call to the installed drawer, if any (the UI later installs its own
// uiDrawText here).
void uiDrawTextThroughHook(const UiTextCall& call);
