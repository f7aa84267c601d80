// UI images and the drawing helpers the widget renderers and the debug counters draw
// through: a position in a canvas's design units, placement and alignment flags
// (render/canvas.h) and a layer become one quad of the draw list, or laid-out text, and
// the rectangle covered comes back in the canvas's pixels.
//
//  - Common to the quad helpers, with C the canvas of canvasHash: the corner is
//    canvasAlign of a W x H rectangle at (C.scale x, C.scale y) in the top of the canvas
//    stack (else C's rectangle). R(v) is floor(v + 0.5). Sizes used for alignment:
//      uiDrawImage           the variant for C.assetHeight; R(texture size x pickedScale x scale)
//      uiDrawAtlasEntry      R(full size x C.assetScale x scale); the quad at the corner
//                            plus the trim offset x k, stored size x k, the entry's UVs
//      uiDrawAtlasEntrySized, uiDrawImageSized, uiDrawTexture   R(C.scale x size)
//      uiDrawTextureAbsolute R(size) for alignment; drawn and reported at the exact size
//  - An unknown canvas, a missing image, atlas or entry, or a layer outside 0..65535
//    draws nothing and leaves the out rectangle unchanged (the result is then all 0).
//  - UI images: one record per name with up to 8 variants, one per size variant of the
//    current canvas ("Images/UI/" + name + suffix); a texture that does not load is
//    skipped. Records live until uiShutdown; the textures stay the texture manager's.
//    Names with a ".." segment, a leading separator or a drive are refused.
//  - Text goes through the text-layout engine (ui_draw_internal.h); without one, or
//    without a font, nothing is drawn. A null or empty text draws and measures nothing.
//  - Main thread only.
//
// [SECTION] Images     UiImage, uiImageLoad, uiImageQueueDeferred, uiImageFindVariant
// [SECTION] Quads      uiDrawImage ... uiMeasureImage
// [SECTION] Text       UiFontRef, uiDrawText, uiMeasureText
#pragma once

#include <cstdint>

#include "render/canvas.h"

class ClTexture;
struct AtlasEntryRef;

// [SECTION] Images

constexpr int32_t UI_IMAGE_VARIANT_COUNT = 8;
constexpr int32_t UI_IMAGE_PATH_CHARS = 768;

struct UiImageVariant {
  ClTexture* texture;
  float size; // the variant's height
};

struct UiImage {
  ClTexture* pickedTexture; // the result of the last uiImageFindVariant
  float pickedScale;
  UiImageVariant variants[UI_IMAGE_VARIANT_COUNT];
  int32_t variantCount;
};

// Finds or makes (zeroed) the record of name and appends the variants of the current
// canvas that are registered or load (textureLoad, or textureLoadLocalized when
// localised). Nothing for a null, empty or refused name, or before uiInit.
void uiImageLoad(const char* name, bool localised);
// Queues a heap copy of name in the plain or localised deferred map unless its hash is
// there. Nothing loads from the queues.
void uiImageQueueDeferred(const char* name, bool localised);
// The record of nameHash with pickedTexture / pickedScale set for the variant nearest
// wantedSize (the earlier on a tie); null when there is no record or no variant.
UiImage* uiImageFindVariant(int32_t nameHash, float wantedSize);
UiImage* uiImageFindVariantByName(const char* name, float wantedSize);

// [SECTION] Quads
// Every helper returns the covered rectangle and copies it to out when out is not null.

CanvasRect uiDrawImage(const char* imageName, int32_t shaderHash, uint32_t colour, int32_t canvasHash, int32_t layer,
                       float x, float y, uint32_t placementFlags, uint32_t alignFlags, float scale, CanvasRect* out,
                       ClTexture* secondTexture);
// Looks the entry up in the atlas registered under atlasHash; nothing when either is
// missing.
CanvasRect uiDrawAtlasImage(int32_t atlasHash, int32_t entryNameHash, int32_t shaderHash, uint32_t colour,
                            int32_t canvasHash, int32_t layer, float x, float y, uint32_t placementFlags,
                            uint32_t alignFlags, float scale, CanvasRect* out);
CanvasRect uiDrawAtlasEntry(const AtlasEntryRef* entry, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                            int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags, float scale,
                            CanvasRect* out);
CanvasRect uiDrawAtlasEntrySized(int32_t atlasHash, int32_t entryNameHash, int32_t shaderHash, uint32_t colour,
                                 int32_t canvasHash, int32_t layer, float x, float y, float width, float height,
                                 uint32_t placementFlags, uint32_t alignFlags, CanvasRect* out);
// A null name draws an untextured quad.
CanvasRect uiDrawImageSized(const char* imageName, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                            int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags, float width,
                            float height, CanvasRect* out);
CanvasRect uiDrawTexture(ClTexture* texture, int32_t shaderHash, uint32_t colour, int32_t canvasHash, int32_t layer,
                         float x, float y, uint32_t placementFlags, uint32_t alignFlags, float width, float height,
                         CanvasRect* out);
CanvasRect uiDrawTextureAbsolute(ClTexture* texture, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                                 int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags,
                                 float width, float height, CanvasRect* out);
// The rectangle uiDrawImage would cover; draws nothing. out (not null) is left unchanged
// for a missing image.
CanvasRect uiMeasureImage(CanvasRect* out, const char* imageName, float x, int32_t canvasHash, float y,
                          uint32_t placementFlags, uint32_t alignFlags, float scale);

// [SECTION] Text

struct UiFontRef {
  int32_t canvasHash;
  int32_t shaderHash;
  int32_t fontFamilyHash;
};

struct UiTextRequest {
  int32_t pointSize;
  uint32_t placementFlags;
  float x, y;
  uint32_t alignFlags;
  float maxWidth, maxHeight;
  const char16_t* text;
};

// Lays text out in the font of the family for pointSize and the canvas's asset height and
// draws it. With shrinkToFit and a maxHeight, steps down through the family's sizes while
// the layout is taller than C.scale maxHeight or wider than C.scale maxWidth.
CanvasRect uiDrawText(const UiFontRef& font, int32_t layer, int32_t pointSize, uint32_t placementFlags, float x, float y,
                      uint32_t alignFlags, bool shrinkToFit, float maxWidth, float maxHeight, int32_t lineAlign,
                      uint32_t colour, const char16_t* text, CanvasRect* out, int32_t fillTextureHash,
                      const float shadowOffset[2], uint32_t shadowColour);
// The rectangle the text would take (stepping down only on height); out (not null) left
// unchanged when nothing can be laid out.
CanvasRect uiMeasureText(CanvasRect* out, const UiTextRequest& request, const UiFontRef& font);
