// Image callbacks (loads, colours, pulses, fades, the renderers) and texture-animation
// callbacks (a flipbook player per widget, drawn frame by frame or cumulatively).
//
// [SECTION] Colours and loads
// [SECTION] Render
// [SECTION] Texture animations

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory/heap.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "render/tex_anim.h"
#include "render/texture.h"
#include "ui/callbacks_internal.h"
#include "ui/ui.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace {

// Being constexpr, it lets the three constants below be hashed at compile time; nameHash has to
// stay constexpr for that.
constexpr int32_t h(const char* name) { return nameHash(name); }

constexpr int32_t kTextureColor = h("textureColor");
constexpr int32_t kTextureName = h("textureName");
constexpr int32_t kTransitionTimer = h("transitionTimer");

// Properties hold colours as signed ints, and the cast keeps the bits. A stored -1 comes out as
// 0xFFFFFFFF, so a negative value is an ordinary colour with a high alpha, not an error.
uint32_t colourOf(const ClWidget* w, int32_t hash) { return static_cast<uint32_t>(w->getIntByHash(hash)); }

// Turns a missing string into an empty one, so callers can test name[0] or format the text without
// a null check.
const char* textOf(const ClWidget* w, int32_t hash) {
  const char* text = w->getStringByHash(hash);
  return text ? text : "";
}

// Puts the textureColor property straight into the interpolator with no fade. The load handlers
// and the enable handler share it.
void initColour(ClWidget* w) { w->textureColour.setNow(colourOf(w, kTextureColor)); }

// Reaches one level only. Deeper widgets are affected only if a child's own handler for the event
// passes it on.
void fireOnDirectChildren(ClWidget* w, const char* event) {
  for (int32_t i = 0; i < w->children.count; ++i) w->children.items[i]->fireEventByName(event);
}

} // namespace

// [SECTION] Colours and loads

void systemImageLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const char* name = textOf(self, kTextureName);
  // An empty name skips the load, but the colour is still set, so a widget without a texture gets
  // its textureColor.
  if (name[0]) uiImageLoad(name, false);
  initColour(self);
}

void systemImageLocalizedLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const char* name = textOf(self, kTextureName);
  // The true flag asks for the localized image; otherwise this matches systemImageLoad.
  if (name[0]) uiImageLoad(name, true);
  initColour(self);
}

void systemDeferredImageLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // Unlike the immediate loads, the name goes to the queue without a test for empty text.
  uiImageQueueDeferred(textOf(self, kTextureName), false);
  initColour(self);
}

void systemDeferredImageLocalizedLoad(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  uiImageQueueDeferred(textOf(self, kTextureName), true);
  initColour(self);
}

// The name comes from argument 0 and is not written to textureName. systemImageRender reads that
// property, so loading by name does not by itself change what the widget draws. Without a name,
// the colour is left untouched too.
void systemDeferredImageLoadByName(ClWidget* self, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  if (!self || !name) return;
  uiImageQueueDeferred(name, false);
  initColour(self);
}

void systemDeferredImageLocalizedLoadByName(ClWidget* self, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  if (!self || !name) return;
  uiImageQueueDeferred(name, true);
  initColour(self);
}

void systemImageInitColor(ClWidget* self, const UiEventCall*) {
  if (self) initColour(self);
}

void systemImageParams(ClWidget*, const UiEventCall*) {}

void systemImagePulse(ClWidget* self, const UiEventCall* call) {
  // All three arguments are required: start colour, target colour and duration. Both colours
  // arrive as ints and are cast in the same way as in colourOf.
  if (!self || !uiCallHas(call, 3)) return;
  ColourParams params{};
  params.type = COLOUR_INTERP_PULSE;
  params.ease = INTERP_EASE_COSINE;
  params.startColour = static_cast<uint32_t>(uiArgInt(call, 0));
  params.targetColour = static_cast<uint32_t>(uiArgInt(call, 1));
  params.duration = uiArgFloat(call, 2);
  self->textureColour.start(params);
}

void systemImageAutoHideOnZeroAlpha(ClWidget* self, const UiEventCall*) {
  // Waits until the interpolation has stopped, so a pulse or fade that merely passes through zero
  // alpha does not hide the widget.
  if (!self || self->textureColour.running) return;
  // Alpha is the top byte: 0x00FFFFFF shifts to 0 and hides the widget with its children, while
  // 0x01FFFFFF shifts to 1 and stays visible.
  if ((self->textureColour.currentColour >> 24) == 0) self->setVisibleRecursively(0);
}

void systemImageTransitionInFromAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("imageTransitionInTime"));
  self->transitionDone = 0;
  self->transitioningOut = 0;
  // The timer gets the same duration as the fade below, so the two cover the same time.
  self->setFloatByHash(kTransitionTimer, d);
  const uint32_t target = colourOf(self, kTextureColor);
  // A running interpolation is redirected with fadeTo, which is given no start colour. Otherwise
  // the fade starts at the target with alpha 0: for a target of 0xFF204060, from 0x00204060, so
  // only the alpha changes.
  if (self->textureColour.running) {
    self->textureColour.fadeTo(d, target, 0.0f);
  } else {
    uiColourFadeBetween(&self->textureColour, d, uiWithAlpha(target, 0), target, 0.0f);
  }
}

void systemImageTransitionOutToAlpha(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float d = self->getFloatByHash(h("imageTransitionOutTime"));
  self->transitionDone = 0;
  self->transitioningOut = 1;
  self->setFloatByHash(kTransitionTimer, d);
  // Starts from the colour on screen rather than textureColor, so leaving halfway through a fade
  // in does not jump. From 0x80FFFFFF it runs to 0x00FFFFFF.
  const uint32_t now = self->textureColour.currentColour;
  uiColourFadeBetween(&self->textureColour, d, now, uiWithAlpha(now, 0), 0.0f);
}

// Sets the same flags and timer as the fading version but leaves the colour alone, so the image
// keeps its look for imageTransitionOutTime.
void systemImageTransitionOutNoFade(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 0;
  self->transitioningOut = 1;
  self->setFloatByHash(kTransitionTimer, self->getFloatByHash(h("imageTransitionOutTime")));
}

void systemImageDisableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // The property is tested for presence because a missing one must not be read as a colour.
  // Without it the image keeps its current colour, yet the children are still told.
  if (self->hasValueByHash(h("textureColor_disabled"))) {
    self->textureColour.setNow(colourOf(self, h("textureColor_disabled")));
  }
  fireOnDirectChildren(self, "onRecursivelyDisable");
}

void systemImageEnableRecursively(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // Goes back to textureColor, which undoes the disabled colour set above.
  initColour(self);
  fireOnDirectChildren(self, "onRecursivelyEnable");
}

// [SECTION] Render

namespace {

void tooltipAndHotSpot(ClWidget* self) {
  const int32_t tip = self->getIntByHash(h("tooltipWidgetID"));
  // An ID of 0 means no tooltip, and then no hot spot is created either. Otherwise the hot spot is
  // made even if the tooltip widget is not found.
  if (tip == 0) return;
  self->createImageHotSpot();
  if (ClWidget* tooltip = uiFindWidgetByHash(tip)) tooltip->placeTooltip();
}

void keepDrawn(ClWidget* self, const CanvasRect& r) {
  // The order stored is left, right, top, bottom; readers of drawnRect must index it that way.
  self->drawnRect[0] = r.left, self->drawnRect[1] = r.right, self->drawnRect[2] = r.top, self->drawnRect[3] = r.bottom;
}

void pushWithChildren(const ClWidget* self, const CanvasRect& r) {
  // A NaN left edge marks that nothing was drawn. Callers start the rectangle as NaN, and only a
  // drawn one is pushed, for the children.
  if (self->children.count > 0 && !std::isnan(r.left)) uiCanvasPush(r);
}

// The second texture of an image: the texture registered under textureName2, else the
// variant of that UI image for the canvas.
ClTexture* secondTextureOf(const ClWidget* self, const Canvas& canvas) {
  const char* name2 = textOf(self, h("textureName2"));
  if (!name2[0]) return nullptr;
  if (ClTexture* texture = textureFind(name2)) return texture;
  const UiImage* image = uiImageFindVariantByName(name2, canvas.assetHeight);
  return image ? image->pickedTexture : nullptr;
}

} // namespace

// Picks one of four sources: an atlas entry, a named image, an override texture alone, or neither.
// In the first two, forcedWidth and the override texture together choose between four draws. The
// tooltip is handled before anything can return early.
void systemImageRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  tooltipAndHotSpot(self);
  UiPlacement p{};
  if (!uiReadPlacement(self, h("widgetLayout"), &p)) return;
  const int32_t canvasHash = self->getIntByHash(h("canvas"));
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas) return;
  const int32_t shader = self->getIntByHash(h("textureShader"));
  const uint32_t colour = self->textureColour.currentColour;
  const int32_t layer = self->getIntByHash(h("imageLayer"));
  const float forcedW = self->getFloatByHash(h("forcedWidth"));
  const float forcedH = self->getFloatByHash(h("forcedHeight"));
  ClTexture* override = static_cast<ClTexture*>(self->getPtr(UI_PTR_TEXTURE_OVERRIDE));
  // The ratio turns asset sizes into design sizes, and 1 stands in for 0 to avoid dividing by
  // zero. With a ratio of 2, a texture 512 wide is drawn 256 wide.
  const float ratio = canvas->assetToDesign != 0.0f ? canvas->assetToDesign : 1.0f;
  const char* name = textOf(self, kTextureName);
  const int32_t atlas = self->getIntByHash(h("atlas"));
  CanvasRect r{NAN, NAN, NAN, NAN};
  if (atlas != 0) {
    // Atlas entries are looked up by name plus the canvas suffix, so the same widget can pick a
    // different entry on another canvas. The buffer has room for both parts, and snprintf cuts
    // longer text.
    char entryName[WIDGET_TEXT_CHARS + CANVAS_SUFFIX_CHARS];
    std::snprintf(entryName, sizeof entryName, "%s%s", name, canvas->suffix);
    const int32_t entryHash = nameHash(entryName);
    if (forcedW != 0.0f && override) {
      uiDrawTexture(override, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags, forcedW,
                    forcedH, &r);
    } else if (forcedW != 0.0f) {
      uiDrawAtlasEntrySized(atlas, entryHash, shader, colour, canvasHash, layer, p.x, p.y, forcedW, forcedH,
                            p.placementFlags, p.alignFlags, &r);
    } else if (override) {
      // The override takes the full size of the entry it replaces, not its own: an entry 128 wide
      // at ratio 2 gives 64. If the entry is missing nothing is drawn and r stays NaN.
      if (const AtlasEntryRef* entry = atlasFindEntryByHash(atlas, entryHash)) {
        uiDrawTexture(override, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags,
                      entry->entry.fullWidth / ratio, entry->entry.fullHeight / ratio, &r);
      }
    } else {
      uiDrawAtlasImage(atlas, entryHash, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags,
                       1.0f, &r);
    }
    // Only the atlas branch records drawnRect, and if nothing was drawn the previous rectangle
    // stays.
    if (!std::isnan(r.left)) keepDrawn(self, r);
  } else if (name[0]) {
    if (forcedW != 0.0f && override) {
      uiDrawTexture(override, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags, forcedW,
                    forcedH, &r);
    } else if (forcedW != 0.0f) {
      uiDrawImageSized(name, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags, forcedW,
                       forcedH, &r);
    } else if (override) {
      // There is no atlas entry to measure here, so the override's own size is used.
      uiDrawTexture(override, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags,
                    override->width / ratio, override->height / ratio, &r);
    } else {
      // This is the only draw that receives the second texture; a forced size or an override
      // leaves textureName2 unused.
      uiDrawImage(name, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags, 1.0f, &r,
                  secondTextureOf(self, *canvas));
    }
  } else if (override) {
    // Width and height fall back separately: a forced 0 by 40 on a 100 by 50 texture gives 100 by
    // 40.
    uiDrawTexture(override, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags,
                  forcedW != 0.0f ? forcedW : override->width, forcedH != 0.0f ? forcedH : override->height, &r);
  } else {
    uiDrawImageSized(nullptr, shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags, p.alignFlags, forcedW,
                     forcedH, &r);
  }
  pushWithChildren(self, r);
}

void systemNonUIImageRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  tooltipAndHotSpot(self);
  const char* name = textOf(self, kTextureName);
  // Leaves for atlas widgets and for empty names, even when an override texture is set.
  if (self->getIntByHash(h("atlas")) != 0 || !name[0]) return;
  ClTexture* texture = static_cast<ClTexture*>(self->getPtr(UI_PTR_TEXTURE_OVERRIDE));
  if (!texture) {
    char path[UI_IMAGE_PATH_CHARS];
    std::snprintf(path, sizeof path, "Images/Game/%s", name);
    texture = textureFind(path);
  }
  UiPlacement p{};
  if (!texture || !uiReadPlacement(self, h("widgetLayout"), &p)) return;
  const float forcedW = self->getFloatByHash(h("forcedWidth"));
  const float w = forcedW != 0.0f ? forcedW : texture->width;
  // The height follows the test on forcedWidth. With forcedWidth 0 and forcedHeight 40, a 100 by
  // 50 texture is still drawn 100 by 50.
  const float hh = forcedW != 0.0f ? self->getFloatByHash(h("forcedHeight")) : texture->height;
  CanvasRect r{NAN, NAN, NAN, NAN};
  uiDrawTextureAbsolute(texture, self->getIntByHash(h("textureShader")), self->textureColour.currentColour,
                        self->getIntByHash(h("canvas")), self->getIntByHash(h("imageLayer")), p.x, p.y,
                        p.placementFlags, p.alignFlags, w, hh, &r);
  pushWithChildren(self, r);
}

// [SECTION] Texture animations

namespace {

// The slot holds an untyped pointer; the cast is valid because systemCreateTexAnimObj stores a
// TexAnimObject there.
TexAnimObject* playerOf(const ClWidget* self) { return static_cast<TexAnimObject*>(self->getPtr(UI_PTR_ANIM_OBJ)); }

// The widget owns its player. Its contents are released before its memory, which must go back to
// the heap it came from, HEAP_SYSTEM_SLOW. Clearing the slot makes a repeated call harmless.
void freePlayer(ClWidget* self) {
  if (TexAnimObject* player = playerOf(self)) {
    texAnimRelease(player);
    heapFree(HEAP_SYSTEM_SLOW, player);
  }
  self->setPtr(UI_PTR_ANIM_OBJ, nullptr);
  self->setIntByHash(h("AnimObjKey"), 0);
}

} // namespace

void systemCreateTexAnimObj(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  freePlayer(self); // a second creation replaces the first player instead of leaking it
  TexAnimObject* player = static_cast<TexAnimObject*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TexAnimObject)));
  // If the allocation fails the slot is already null, and systemAnimRender then draws nothing.
  if (!player) return;
  // heapAlloc hands back raw memory and no constructor runs, so the fields are zeroed before
  // texAnimInit uses them.
  std::memset(static_cast<void*>(player), 0, sizeof *player);
  texAnimInit(player);
  self->setPtr(UI_PTR_ANIM_OBJ, player);
  self->setIntByHash(h("AnimObjKey"), 1);
  texAnimPlayDelayed(player, flipbookSetFind(textOf(self, h("flipbookName"))), 0.0f);
}

void systemDeleteTexAnimObj(ClWidget* self, const UiEventCall*) {
  if (self) freePlayer(self);
}

void systemSetCumulRenderingOn(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // In cumulative mode CurForceFrameKey is a count, so resetting it to 0 draws no frames until
  // something raises it.
  self->setFlagByHash(h("RenderCumulKey"), 1);
  self->setIntByHash(h("CurForceFrameKey"), 0);
}

// Each call advances the player and the queue of delayed starts, then draws. Playback thus moves
// only when the widget is rendered.
void systemAnimRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  TexAnimObject* player = playerOf(self);
  if (!player) return;
  const float dt = uiClockStep(UI_CLOCK_GAMEPLAY);
  texAnimAdvance(player, dt);
  // Only the first entry counts down. With delays of 0.5 and 0.2 seconds, the second begins its
  // 0.2 after the first has been removed.
  if (player->delayed.count > 0) {
    TexAnimDelayedStart& first = player->delayed.data[0];
    first.delaySeconds -= dt;
    if (first.delaySeconds <= 0.0f) {
      // The entry stays queued while the current cycle finishes. Its delay remains at or below 0,
      // so later calls come back here and start it once playing is 0.
      if (first.waitForCycleEnd && player->playing) {
        player->stopAtEnd = 1;
      } else {
        // The copy is needed because first refers into the array, and removing the entry would
        // invalidate it before texAnimStart reads it.
        const TexAnimDelayedStart start = first;
        growArrayRemoveFirst(&player->delayed);
        texAnimStart(player, start.set, start.mode, start.forward);
      }
    }
  }
  // A forced width skips the drawing, but the time has already advanced above.
  if (self->getFloatByHash(h("forcedWidth")) != 0.0f) return;
  // Read after the queue is handled, so that a start made in this call is drawn at once.
  const FlipbookSet* set = player->set;
  UiPlacement p{};
  if (!set || !uiReadPlacement(self, h("widgetLayout"), &p)) return;
  const int32_t frames = set->frames.count;
  const int32_t shader = self->getIntByHash(h("textureShader"));
  const int32_t canvasHash = self->getIntByHash(h("canvas"));
  const int32_t layer = self->getIntByHash(h("imageLayer"));
  const uint32_t colour = self->textureColour.currentColour;
  CanvasRect last{NAN, NAN, NAN, NAN};
  auto drawFrame = [&](int32_t frame) {
    // Covers negative indices, frames past the end and an empty set. A skipped frame leaves last
    // as it was.
    if (frame < 0 || frame >= frames) return;
    uiDrawAtlasEntry(set->frames.data[frame], shader, colour, canvasHash, layer, p.x, p.y, p.placementFlags,
                     p.alignFlags, 1.0f, &last);
  };
  // The same key has two meanings. In cumulative mode 3 draws frames 0, 1 and 2 on top of each
  // other; otherwise 3 draws frame 3 alone.
  if (self->getIntByHash(h("RenderCumulKey")) != 0) {
    int32_t n = self->getIntByHash(h("CurForceFrameKey"));
    if (n > frames) n = frames; // never past the set's frames
    for (int32_t i = 0; i < n; ++i) drawFrame(i);
  } else {
    // Tests for presence, not for nonzero, so that a forced frame 0 still wins over the player's
    // own frame.
    drawFrame(self->hasValueByHash(h("CurForceFrameKey")) ? self->getIntByHash(h("CurForceFrameKey")) : player->frame);
  }
  pushWithChildren(self, last);
}
