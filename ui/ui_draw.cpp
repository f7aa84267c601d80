// UI images and the drawing helpers.
//
// [SECTION] Seams
// [SECTION] Images
// [SECTION] Quads
// [SECTION] Text

#include "ui/ui_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debug/ui_text_hook.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "render/atlas.h"
#include "render/draw_list.h"
#include "render/font.h"
#include "render/render_gfx.h"
#include "render/shader.h"
#include "render/texture.h"
#include "ui/ui.h"
#include "ui/ui_draw_internal.h"
#include "ui/ui_internal.h"

namespace {

// [SECTION] Seams

UiQuadObserver g_quadObserver = nullptr;

// The real font lookup stays in place here, so text calls get past the font step and then stop at
// noneCreate's null, which uiDrawText and uiMeasureText answer with an empty rectangle.
Font* noneFind(int32_t familyHash, int32_t pointSize, int64_t setHeight, int32_t* chosen) {
  return fontFind(familyHash, pointSize, setHeight, chosen);
}
void* noneCreate(Font*, const char16_t*, float, int32_t) { return nullptr; }
void noneExtent(const void*, float* width, float* height) { *width = *height = 0.0f; }
void noneDraw(void*, const UiTextDrawArgs&, CanvasRect*) {}
int32_t noneLineCount(const void*) { return 0; }
int32_t noneLineText(const void*, int32_t, char16_t*, int32_t) { return 0; }
void noneDestroy(void*) {}
int32_t noneRightToLeft(int32_t) { return 0; }

// Filled by position: the functions must stand in the order of UiTextEngine's members, as
// kLayoutEngine's do.
const UiTextEngine kNoneEngine = {noneFind, noneCreate, noneExtent, noneDraw, noneLineCount, noneLineText, noneDestroy,
                                  noneRightToLeft};
const UiTextEngine* g_textEngine = nullptr; // null: the default engine

// Rounds halves upward for either sign: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
float round05(float v) { return std::floor(v + 0.5f); }

// Null both when the shader cache does not exist and when it holds no such shader; emitQuad then
// draws nothing.
ClShader* shaderByHash(int32_t hash) {
  HashMap* cache = shaderCache();
  return cache ? static_cast<ClShader*>(hashMapFind(cache, hash)) : nullptr;
}

// One quad to the observer and the draw list. Layers outside uint16 are dropped.
void emitQuad(int32_t layer, int32_t shaderHash, ClTexture* texture, ClTexture* texture2, float x, float y, float w,
              float h, uint32_t colour, const float* uvMin, const float* uvMax) {
  // Tested before the cast to uint16_t at the end, where layer 65536 would wrap to 0 and draw at
  // the wrong depth. The observer does not see these quads either.
  if (layer < 0 || layer > 0xFFFF) return;
  static const float kUvMin[2] = {0.0f, 0.0f};
  static const float kUvMax[2] = {1.0f, 1.0f};
  // Each corner falls back on its own, so a null pair covers the whole texture.
  if (!uvMin) uvMin = kUvMin;
  if (!uvMax) uvMax = kUvMax;
  // The observer runs ahead of the shader and binding lookups, so it also records quads that are
  // then dropped because one of those is missing.
  if (g_quadObserver) {
    g_quadObserver(UiQuadRecord{layer, shaderHash, texture, texture2, x, y, w, h, colour, {uvMin[0], uvMin[1]},
                                {uvMax[0], uvMax[1]}});
  }
  ClShader* shader = shaderByHash(shaderHash);
  if (!shader) return;
  DrawBinding* binding = nullptr;
  // The second texture counts only beside a first one. Without a first texture the quad is bound
  // to the shader alone and texture2 is ignored.
  if (texture) {
    TextureSet* set = texture2 ? textureSetGetPair(texture, texture2) : textureSetGet(texture);
    if (!set) return;
    binding = drawBindingGetTextured(shader, set);
  } else {
    binding = drawBindingGet(shader);
  }
  if (binding) drawListAdd(static_cast<uint16_t>(layer), binding, x, y, w, h, colour, uvMin, uvMax);
}

// The canvas and the corner of a w x h rectangle at (C.scale x, C.scale y); false for an
// unknown canvas.
bool place(int32_t canvasHash, float x, float y, float w, float h, uint32_t placementFlags, uint32_t alignFlags,
           const Canvas** canvas, CanvasPoint* corner) {
  // Only the position is scaled here; w and h must already be in final units. With scale 1.5, x =
  // 100 becomes 150 while w = 60 stays 60. The canvas pointer is written on success only.
  const Canvas* c = canvasFind(canvasHash);
  if (!c) return false;
  if (!canvasAlignByName(corner, canvasHash, c->scale * x, c->scale * y, w, h, placementFlags, alignFlags)) return false;
  *canvas = c;
  return true;
}

// Relies on CanvasRect's member order, both horizontal edges before the vertical ones: corner (10,
// 20) with size 30 x 40 gives {10, 40, 20, 60}.
CanvasRect rectOf(const CanvasPoint& p, float w, float h) { return CanvasRect{p.x, p.x + w, p.y, p.y + h}; }

// The common successful exit of the draw and measure functions. Their failure paths return
// CanvasRect{} without coming here, so *out then keeps its old contents and the caller has to go
// by the returned value.
CanvasRect finish(const CanvasRect& rect, CanvasRect* out) {
  if (out) *out = rect;
  return rect;
}

} // namespace

void uiSetQuadObserver(UiQuadObserver observer) { g_quadObserver = observer; }
// Takes r as final: no canvas lookup, scaling, alignment or rounding is applied.
void uiDrawQuadUntextured(int32_t layer, int32_t shaderHash, uint32_t colour, const CanvasRect& r) {
  emitQuad(layer, shaderHash, nullptr, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, colour, nullptr,
           nullptr);
}
// Keeps the pointer, not a copy, so the engine must outlive its installation; null brings back the
// default. Do not swap engines while a layout is alive: uiDrawText and uiMeasureText fetch the
// engine again to destroy it, and a layout has to go back to the engine that created it.
void uiSetTextEngine(const UiTextEngine* engine) { g_textEngine = engine; }
const UiTextEngine& uiTextEngine() { return g_textEngine ? *g_textEngine : uiTextEngineDefault(); }
const UiTextEngine& uiTextEngineNone() { return kNoneEngine; }

float uiBackBufferWidth() { return renderGfx().backBufferWidth; }
float uiBackBufferHeight() { return renderGfx().backBufferHeight; }

// The length test comes first, so pathStaysInBase is asked only about names shorter than
// UI_IMAGE_PATH_CHARS.
int32_t uiAssetNameSafe(const char* name) {
  if (!name) return 0;
  const size_t length = std::strlen(name);
  return length < UI_IMAGE_PATH_CHARS && pathStaysInBase(name, length) ? 1 : 0;
}

// [SECTION] Images

void uiImageLoad(const char* name, bool localised) {
  // Without uiInit the map has no keys and the call does nothing. The record is inserted before
  // any texture is loaded, so a name whose textures are all missing stays in the map with no
  // variants, which uiImageFindVariant reports as not found.
  if (!name || !name[0] || !uiImageMap.keys || !uiAssetNameSafe(name)) return;
  const int32_t key = nameHash(name);
  UiImage* image = static_cast<UiImage*>(growHashMapFind(&uiImageMap, key));
  if (!image) {
    image = static_cast<UiImage*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiImage)));
    if (!image) return;
    // variantCount has to start at 0, because the loop below uses it as the index to append at.
    std::memset(image, 0, sizeof *image);
    // Once inserted, the record belongs to the map and uiShutdown frees it. If the insertion fails
    // nothing else holds the block, so it is freed here.
    if (!growHashMapInsert(&uiImageMap, key, image)) {
      heapFree(HEAP_SYSTEM_SLOW, image);
      return;
    }
  }
  const Canvas* canvas = canvasCurrent();
  if (!canvas) return;
  for (int32_t i = 0; i < canvas->sizeVariants.count; ++i) {
    const CanvasSizeVariant& variant = canvas->sizeVariants.data[i];
    char path[UI_IMAGE_PATH_CHARS];
    // "Images/UI/" (10) + name + suffix stays below 768 characters.
    const int nameChars = static_cast<int>(std::strlen(name) < 700 ? std::strlen(name) : 700);
    // The precision on the suffix bounds how much of its fixed array is read, even if no
    // terminator is found. A name "menu/back" with suffix "_720" would give
    // "Images/UI/menu/back_720".
    std::snprintf(path, sizeof path, "Images/UI/%.*s%.*s", nameChars, name, CANVAS_VARIANT_SUFFIX_CHARS - 1,
                  variant.suffix);
    // A texture already registered under the path is reused; the localised flag matters only when
    // it has to be loaded.
    ClTexture* texture = textureFind(path);
    if (!texture) texture = localised ? textureLoadLocalized(path) : textureLoad(path, 0, HEAP_SYSTEM_SLOW);
    // A size without a texture is skipped, and the remaining sizes still load.
    if (!texture) continue;
    // Keeps the append inside the fixed variants array. The height stored with the texture is what
    // uiImageFindVariant compares with the wanted size.
    if (image->variantCount < UI_IMAGE_VARIANT_COUNT) {
      image->variants[image->variantCount++] = UiImageVariant{texture, static_cast<float>(variant.height)};
    }
  }
}

// Stores a private copy of the name, so the caller's string may go away afterwards. Localised and
// plain names have separate maps: a repeated name is kept once per map, but may stand in both.
void uiImageQueueDeferred(const char* name, bool localised) {
  if (!name || !name[0]) return;
  GrowHashMap& map = uiDeferredImages[localised ? 1 : 0];
  if (!map.keys) return;
  const int32_t key = nameHash(name);
  // Key 0 marks a free slot in these maps. The walk that frees the values skips such slots, so a
  // copy stored under 0 would not be released.
  if (key == 0 || growHashMapFind(&map, key)) return;
  const size_t length = std::strlen(name);
  char* copy = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, length + 1));
  if (!copy) return;
  std::memcpy(copy, name, length + 1);
  // On success the map owns the copy, and uiShutdown frees it along with the map.
  if (!growHashMapInsert(&map, key, copy)) heapFree(HEAP_SYSTEM_SLOW, copy);
}

// Picks the variant whose size is nearest to wantedSize and writes the choice into the shared
// record. The picked fields therefore hold only until the next lookup of the same image, perhaps
// for a canvas of another size; use them at once.
UiImage* uiImageFindVariant(int32_t hash, float wantedSize) {
  if (!uiImageMap.keys) return nullptr;
  UiImage* image = static_cast<UiImage*>(growHashMapFind(&uiImageMap, hash));
  if (!image || image->variantCount <= 0) return nullptr;
  int32_t best = 0;
  for (int32_t i = 1; i < image->variantCount; ++i) {
    // The strict comparison keeps the earlier variant on a tie: with sizes 720 and 1080, a wanted
    // 900 is 180 from both and takes 720.
    if (std::fabs(image->variants[i].size - wantedSize) < std::fabs(image->variants[best].size - wantedSize)) best = i;
  }
  const UiImageVariant& v = image->variants[best];
  // Written as a negated test so that NaN is refused as well as zero and negative sizes, which
  // could not serve as the divisor below.
  if (!(v.size > 0.0f)) return nullptr;
  image->pickedTexture = v.texture;
  // Factor from the variant's pixels to the wanted size: a 1080 variant used for 1440 gets 1.333.
  image->pickedScale = wantedSize / v.size;
  return image;
}

UiImage* uiImageFindVariantByName(const char* name, float wantedSize) {
  return name ? uiImageFindVariant(nameHash(name), wantedSize) : nullptr;
}

// [SECTION] Quads

namespace {

// The rectangle of the image's variant for the canvas; false when there is none.
bool measureImage(const char* imageName, float x, int32_t canvasHash, float y, uint32_t placementFlags,
                  uint32_t alignFlags, float scale, CanvasRect* rect, const UiImage** picked) {
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas || !imageName) return false;
  const UiImage* image = uiImageFindVariantByName(imageName, canvas->assetHeight);
  if (!image || !image->pickedTexture) return false;
  // Rounded before placing, so that the alignment works with the very size the quad gets: 101
  // pixels at a total factor of 0.5 are 50.5 and become 51.
  const float w = round05(image->pickedTexture->width * image->pickedScale * scale);
  const float h = round05(image->pickedTexture->height * image->pickedScale * scale);
  CanvasPoint p{};
  if (!place(canvasHash, x, y, w, h, placementFlags, alignFlags, &canvas, &p)) return false;
  *rect = rectOf(p, w, h);
  *picked = image;
  return true;
}

} // namespace

// Shares measureImage with uiDrawImage, so equal arguments give the rectangle that call would
// return, with nothing emitted.
CanvasRect uiMeasureImage(CanvasRect* out, const char* imageName, float x, int32_t canvasHash, float y,
                          uint32_t placementFlags, uint32_t alignFlags, float scale) {
  CanvasRect rect{};
  const UiImage* image = nullptr;
  if (!measureImage(imageName, x, canvasHash, y, placementFlags, alignFlags, scale, &rect, &image)) return CanvasRect{};
  return finish(rect, out);
}

CanvasRect uiDrawImage(const char* imageName, int32_t shaderHash, uint32_t colour, int32_t canvasHash, int32_t layer,
                       float x, float y, uint32_t placementFlags, uint32_t alignFlags, float scale, CanvasRect* out,
                       ClTexture* secondTexture) {
  CanvasRect rect{};
  const UiImage* image = nullptr;
  if (!measureImage(imageName, x, canvasHash, y, placementFlags, alignFlags, scale, &rect, &image)) return CanvasRect{};
  // The rectangle is returned even if emitQuad drops the quad, for instance for an unknown shader.
  emitQuad(layer, shaderHash, image->pickedTexture, secondTexture, rect.left, rect.top, rect.right - rect.left,
           rect.bottom - rect.top, colour, nullptr, nullptr);
  return finish(rect, out);
}

CanvasRect uiDrawAtlasEntry(const AtlasEntryRef* entry, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                            int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags, float scale,
                            CanvasRect* out) {
  const Canvas* canvas = canvasFind(canvasHash);
  if (!entry || !canvas) return CanvasRect{};
  // Entry sizes are in asset pixels, hence assetScale here, whereas place scales x and y by the
  // canvas's scale.
  const float k = canvas->assetScale * scale;
  const AtlasFileEntry& e = entry->entry;
  const float w = round05(e.fullWidth * k);
  const float h = round05(e.fullHeight * k);
  CanvasPoint p{};
  if (!place(canvasHash, x, y, w, h, placementFlags, alignFlags, &canvas, &p)) return CanvasRect{};
  const float uvMin[2] = {e.u0, e.v0};
  const float uvMax[2] = {e.u1, e.v1};
  if (entry->page) {
    // The full size is what gets aligned and returned, while the quad covers only the stored part
    // at its offset, unrounded. With k = 0.5, a 100 x 60 entry whose 80 x 30 part sits at (10, 20)
    // returns 50 x 30 and draws 40 x 15 at (5, 10) from the corner.
    emitQuad(layer, shaderHash, entry->page, nullptr, p.x + e.offsetX * k, p.y + e.offsetY * k, e.width * k,
             e.height * k, colour, uvMin, uvMax);
  }
  return finish(rectOf(p, w, h), out);
}

CanvasRect uiDrawAtlasImage(int32_t atlasHash, int32_t entryNameHash, int32_t shaderHash, uint32_t colour,
                            int32_t canvasHash, int32_t layer, float x, float y, uint32_t placementFlags,
                            uint32_t alignFlags, float scale, CanvasRect* out) {
  const AtlasEntryRef* entry = atlasFindEntryByHash(atlasHash, entryNameHash);
  if (!entry) return CanvasRect{};
  return uiDrawAtlasEntry(entry, shaderHash, colour, canvasHash, layer, x, y, placementFlags, alignFlags, scale, out);
}

// Unlike uiDrawAtlasEntry, this stretches the stored part over the whole width x height and
// ignores the entry's offsets and full size. The size is in the same canvas units as x and y, so
// it takes scale and not assetScale.
CanvasRect uiDrawAtlasEntrySized(int32_t atlasHash, int32_t entryNameHash, int32_t shaderHash, uint32_t colour,
                                 int32_t canvasHash, int32_t layer, float x, float y, float width, float height,
                                 uint32_t placementFlags, uint32_t alignFlags, CanvasRect* out) {
  const AtlasEntryRef* entry = atlasFindEntryByHash(atlasHash, entryNameHash);
  const Canvas* canvas = canvasFind(canvasHash);
  if (!entry || !canvas) return CanvasRect{};
  const float w = round05(canvas->scale * width);
  const float h = round05(canvas->scale * height);
  CanvasPoint p{};
  if (!place(canvasHash, x, y, w, h, placementFlags, alignFlags, &canvas, &p)) return CanvasRect{};
  const float uvMin[2] = {entry->entry.u0, entry->entry.v0};
  const float uvMax[2] = {entry->entry.u1, entry->entry.v1};
  // An entry without a page draws nothing but still returns its rectangle.
  if (entry->page) emitQuad(layer, shaderHash, entry->page, nullptr, p.x, p.y, w, h, colour, uvMin, uvMax);
  return finish(rectOf(p, w, h), out);
}

CanvasRect uiDrawImageSized(const char* imageName, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                            int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags, float width,
                            float height, CanvasRect* out) {
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas) return CanvasRect{};
  // Stays null for a null imageName, which draws a plain quad with the shader alone. A name that
  // is given but not found draws nothing.
  ClTexture* texture = nullptr;
  if (imageName) {
    const UiImage* image = uiImageFindVariantByName(imageName, canvas->assetHeight);
    if (!image) return CanvasRect{};
    // Only the texture is taken from the lookup; pickedScale plays no part, as width and height
    // set the size.
    texture = image->pickedTexture;
  }
  const float w = round05(canvas->scale * width);
  const float h = round05(canvas->scale * height);
  CanvasPoint p{};
  if (!place(canvasHash, x, y, w, h, placementFlags, alignFlags, &canvas, &p)) return CanvasRect{};
  emitQuad(layer, shaderHash, texture, nullptr, p.x, p.y, w, h, colour, nullptr, nullptr);
  return finish(rectOf(p, w, h), out);
}

CanvasRect uiDrawTexture(ClTexture* texture, int32_t shaderHash, uint32_t colour, int32_t canvasHash, int32_t layer,
                         float x, float y, uint32_t placementFlags, uint32_t alignFlags, float width, float height,
                         CanvasRect* out) {
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas || !texture) return CanvasRect{};
  const float w = round05(canvas->scale * width);
  const float h = round05(canvas->scale * height);
  CanvasPoint p{};
  if (!place(canvasHash, x, y, w, h, placementFlags, alignFlags, &canvas, &p)) return CanvasRect{};
  emitQuad(layer, shaderHash, texture, nullptr, p.x, p.y, w, h, colour, nullptr, nullptr);
  return finish(rectOf(p, w, h), out);
}

// The size is used as passed, without the canvas's scale, though x and y are still scaled by
// place.
CanvasRect uiDrawTextureAbsolute(ClTexture* texture, int32_t shaderHash, uint32_t colour, int32_t canvasHash,
                                 int32_t layer, float x, float y, uint32_t placementFlags, uint32_t alignFlags,
                                 float width, float height, CanvasRect* out) {
  const Canvas* canvas = nullptr;
  CanvasPoint p{};
  // The rounded size serves the alignment alone: a width of 10.4 is aligned as 10, but the quad
  // and the returned rectangle stay 10.4 wide.
  if (!texture || !place(canvasHash, x, y, round05(width), round05(height), placementFlags, alignFlags, &canvas, &p)) {
    return CanvasRect{};
  }
  emitQuad(layer, shaderHash, texture, nullptr, p.x, p.y, width, height, colour, nullptr, nullptr);
  return finish(rectOf(p, width, height), out);
}

// [SECTION] Text

namespace {

bool textEmpty(const char16_t* text) { return !text || !text[0]; }

// The font for pointSize on the canvas, or null.
Font* findFont(const UiFontRef& font, int32_t pointSize, const Canvas& canvas, int32_t* chosen) {
  *chosen = pointSize;
  // The canvas's asset height loses its fraction for the lookup. The engine may pick another size
  // than the one asked for and reports it through chosen, which starts as pointSize in case
  // nothing is written.
  return uiTextEngine().findFont(font.fontFamilyHash, pointSize, static_cast<int64_t>(canvas.assetHeight), chosen);
}

// Lays text out, stepping down the family's sizes while the layout exceeds the limits
// (maxW 0: width not tested). The layout, or null.
void* layOutFitting(const UiFontRef& fontRef, const Canvas& canvas, int32_t pointSize, const char16_t* text,
                    float wrapWidth, float limitW, float limitH, bool step) {
  const UiTextEngine& engine = uiTextEngine();
  int32_t size = pointSize;
  Font* font = findFont(fontRef, pointSize, canvas, &size);
  if (!font) return nullptr;
  // The last argument turns colour codes on; the renderer's engine sets that mode for this one
  // creation and then restores the previous one.
  void* layout = engine.create(font, text, wrapWidth, 1);
  // The family offers finitely many sizes; each step must go down, so this ends.
  while (layout && step) {
    float w = 0.0f, h = 0.0f;
    engine.extent(layout, &w, &h);
    // Height is tested on every pass, width only for a positive limitW. The first layout within
    // the limits ends the loop.
    if (!(h > limitH || (limitW > 0.0f && w > limitW))) break;
    int32_t smaller = size - 1;
    // Asks for one point less than the size in use, not the size requested: if the lookup for 23
    // settles on 18, the next step asks for 17.
    Font* next = findFont(fontRef, size - 1, canvas, &smaller);
    // A lookup that answers with the same or a larger size means nothing smaller is offered. The
    // check precedes the destroy, so the current layout survives and is returned although it
    // exceeds the limits.
    if (!next || smaller >= size) break;
    engine.destroy(layout);
    size = smaller;
    layout = engine.create(next, text, wrapWidth, 1);
  }
  // The caller owns the layout and must destroy it through the engine. It is null if any creation
  // failed, including one after a step down.
  return layout;
}

} // namespace

CanvasRect uiDrawText(const UiFontRef& font, int32_t layer, int32_t pointSize, uint32_t placementFlags, float x, float y,
                      uint32_t alignFlags, bool shrinkToFit, float maxWidth, float maxHeight, int32_t lineAlign,
                      uint32_t colour, const char16_t* text, CanvasRect* out, int32_t fillTextureHash,
                      const float shadowOffset[2], uint32_t shadowColour) {
  const Canvas* canvas = canvasFind(font.canvasHash);
  if (!canvas || textEmpty(text)) return CanvasRect{};
  const float maxW = canvas->scale * maxWidth;
  // A maxHeight of 0 means no height limit. Passed on as a real limit, 0 would be exceeded by any
  // visible text and push it down to the smallest size.
  const bool fit = maxHeight != 0.0f && shrinkToFit;
  // The scaled width serves twice, as the wrap width and as the limit, so a layout that comes out
  // wider than its wrap width also steps the size down.
  void* layout = layOutFitting(font, *canvas, pointSize, text, maxW, maxW, canvas->scale * maxHeight, fit);
  if (!layout) return CanvasRect{};
  UiTextDrawArgs args{};
  args.shaderHash = font.shaderHash;
  args.fillTextureHash = fillTextureHash;
  args.canvasHash = font.canvasHash;
  args.layer = layer;
  args.placementFlags = placementFlags;
  args.x = x;
  args.y = y;
  args.alignFlags = alignFlags;
  args.lineAlign = lineAlign;
  args.colour = colour;
  // Shadow offsets are scaled here, while x and y go to the engine unscaled together with the
  // canvas hash. A null shadowOffset means no displacement.
  args.shadowOffset[0] = shadowOffset ? shadowOffset[0] * canvas->scale : 0.0f;
  args.shadowOffset[1] = shadowOffset ? shadowOffset[1] * canvas->scale : 0.0f;
  args.shadowColour = shadowColour;
  CanvasRect rect{};
  uiTextEngine().draw(layout, args, &rect);
  uiTextEngine().destroy(layout);
  return finish(rect, out);
}

CanvasRect uiMeasureText(CanvasRect* out, const UiTextRequest& request, const UiFontRef& font) {
  const Canvas* canvas = canvasFind(font.canvasHash);
  if (!canvas || textEmpty(request.text)) return CanvasRect{};
  const float maxW = canvas->scale * request.maxWidth;
  // A limitW of 0 leaves the width untested, so height alone drives the size. There is no shrink
  // flag as in uiDrawText: any non-zero maxHeight allows stepping down.
  void* layout = layOutFitting(font, *canvas, request.pointSize, request.text, maxW, 0.0f,
                               canvas->scale * request.maxHeight, request.maxHeight != 0.0f);
  if (!layout) return CanvasRect{};
  float w = 0.0f, h = 0.0f;
  // The extent has to be read before the layout is destroyed; placing needs just the two numbers.
  uiTextEngine().extent(layout, &w, &h);
  uiTextEngine().destroy(layout);
  CanvasPoint p{};
  if (!place(font.canvasHash, request.x, request.y, w, h, request.placementFlags, request.alignFlags, &canvas, &p)) {
    return CanvasRect{};
  }
  return finish(rectOf(p, w, h), out);
}

// Adapts the hook's call record to uiDrawText. Several fields carry something other than their
// names suggest, so match them by argument position: alignFlags is the placement, flags2 the
// alignment, option the line alignment, clips the output rectangle, clipCount the fill texture's
// hash, scale the shadow offset and argb the shadow colour.
void uiDrawTextFromHook(const UiTextCall& call) {
  const UiFontRef font{call.context.canvasHash, call.context.shaderHash, call.context.fontHash};
  // passThrough, when set, must point to a 32-bit colour; without it the text is drawn with every
  // channel full.
  const uint32_t colour = call.passThrough ? *static_cast<const uint32_t*>(call.passThrough) : 0xFFFFFFFFu;
  uiDrawText(font, static_cast<int32_t>(call.drawKey), call.size, call.alignFlags, call.x, call.y, call.flags2,
             call.fitToBox != 0, call.boxWidth, call.boxHeight, call.option, colour, call.text,
             static_cast<CanvasRect*>(const_cast<void*>(call.clips)), call.clipCount, call.scale, call.argb);
}
