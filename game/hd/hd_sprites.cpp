// Actor sprites, reflections and the shadow layer: the object slots turned into sprite
// list entries, the stage-1 stand-in, the sort, and the quad writers every HD drawing uses.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "game/zv_ram.h"
#include "render/canvas.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"

namespace hd {

namespace {

// Turns object slots in the game RAM into sprite records, sorts them into draw order, and supplies
// the functions that write textured quads to the sprite batch. Collection reads a slot's state,
// picks its art and pushes a record into one list, which other HD drawing code also fills; sorting
// must therefore wait until the pushes are done. The quad writers do not read that list: each
// takes an atlas entry and a position, finds the page's binding, builds the rectangle, applies the
// camera where needed and writes one quad. Collection also changes session and stage flags, so it
// has effects beyond drawing.
GrowArray<HdSprite> sprites{};

constexpr const char* kSpriteShader = "sh_blend_tex_premult_color_point_sample";

// The textured binding of an atlas page with the sprite shader; null without a page or
// shader (the quad is then left out).
DrawBinding* pageBinding(ClTexture* page) {
  if (!page) return nullptr;
  ClShader* shader = shaderFind(kSpriteShader);
  if (!shader) return nullptr;
  return drawBindingGetTextured(shader, textureSetGet(page));
}

// Index i means the same corner in all four arrays, and writeQuad's index pattern relies on this
// order.
struct QuadCorners {
  float x[4], y[4]; // top-left, top-right, bottom-left, bottom-right
  float u[4], v[4];
};

void writeQuad(const QuadCorners& q, uint32_t mask, float depth, DrawBinding* binding, uint32_t colour, float zPos) {
  SpriteBatchSlice s = spriteBatchReserve(1, 4, 6);
  if (!s.vertices) return;
  for (int i = 0; i < 4; ++i) s.vertices[i] = SpriteVertex{q.u[i], q.v[i], colour, 0.0f, 0.0f, -1.0f, q.x[i], q.y[i], zPos};
  // Indices count from the start of the batch's vertices, not from this quad: with firstVertex 8
  // the two triangles are 8, 9, 10 and 9, 11, 10.
  const uint32_t f = s.firstVertex;
  const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
  std::memcpy(s.indices, idx, sizeof idx);
  s.masks[0] = mask;
  s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
  s.depths[0] = depth;
  s.bindings[0] = binding;
  s.clipIds[0] = 0;
}

// The rectangle of an entry drawn at centre (x, y), before the camera offset.
struct SpriteRect {
  float left, right, top, bottom;
};
// The image may be trimmed inside its full frame, and mirroring must flip the trim margin too.
// With full width 100, width 60, offset 10, x = 200 and scale 1, the plain span is 160 to 220 and
// the mirrored one 180 to 240, symmetric about 200.
SpriteRect spriteRect(const AtlasFileEntry& e, int32_t mirror, float x, float y, float s) {
  SpriteRect r{};
  r.left = mirror ? x - e.fullWidth * s / 2 + e.fullWidth * s - e.width * s - e.offsetX * s
                  : x - e.fullWidth * s / 2 + e.offsetX * s;
  r.right = r.left + e.width * s;
  r.top = y - e.fullHeight * s / 2 + e.offsetY * s;
  r.bottom = r.top + e.height * s;
  return r;
}

// Callers add this value but subtract cameraY, as the two scrolls have opposite signs. With scroll
// X at -100, stage x 300 lands at 238.75 on the wide picture.
float cameraX() { return float(zv::zvRamSingle(hdRam(), zv::ZV_SCROLL_X)) + HD_WIDE_MARGIN - 0.25f; }
float cameraY() { return float(zv::zvRamSingle(hdRam(), zv::ZV_SCROLL_Y)) + 0.25f; }

} // namespace

GrowArray<HdSprite>& hdSpriteList() { return sprites; }
void hdPushSprite(HdSprite sprite) { growArrayPush(&sprites, sprite); }
void hdClearSprites() {
  // The storage itself stays in place; count, first and last must change together so that the list
  // reads as empty.
  sprites.count = 0;
  sprites.first = sprites.last = nullptr;
}

uint32_t hdSpriteColour(int32_t colourMode) {
  return colourMode == 1 ? 0xFFFFFFFFu : colourMode == 2 ? 0x00000000u : 0x80FFFFFFu;
}
float hdReflectionFactor(int32_t stage) {
  static constexpr float kFactor[4] = {1.0f, 0.4f, 1.0f, 0.66f};
  // Stages outside 0 to 3 get a full-height reflection.
  return stage >= 0 && stage < 4 ? kFactor[stage] : 1.0f;
}
uint32_t hdShadowTint(int32_t stage) {
  static constexpr uint32_t kTint[4] = {0x00000000u, 0x1D000000u, 0x00000000u, 0x60FFFFFFu};
  return stage >= 0 && stage < 4 ? kTint[stage] : 0u;
}
// Exchanges red and blue and keeps alpha and green: 0x80112233 becomes 0x80332211. Applying it
// twice gives the first value back.
uint32_t hdVertexColour(uint32_t argb) { return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16; }

const char* hdWideSuffix() {
  // The name is hashed once, but the canvas is looked up on each call, so the suffix appears as
  // soon as the canvas exists.
  static const int32_t kWide = nameHash("ZVWide");
  const Canvas* canvas = canvasFind(kWide);
  return canvas ? canvas->suffix : "";
}

const AtlasEntryRef* hdFindImage(const char* format, ...) {
  char name[HD_NAME_CHARS];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(name, sizeof name, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, so a result of 96 or more means the name was cut. Such
  // a name is refused, since a cut one could match the wrong entry.
  if (n < 0 || size_t(n) >= sizeof name) return nullptr;
  const char* suffix = hdWideSuffix();
  const size_t len = size_t(n), slen = std::strlen(suffix);
  // Leaves room for the terminator, which the copy below takes along with the suffix; the longest
  // full name is 95 characters.
  if (len + slen >= sizeof name) return nullptr;
  std::memcpy(name + len, suffix, slen + 1);
  return atlasFindEntry(name);
}

const AtlasEntryRef* hdFindAnimFrame(int32_t artType, int32_t anim, int32_t frame) {
  return hdFindImage("type%d-anim%d-%d", artType, anim, frame);
}

// [SECTION] Quad writers

void hdDrawSpriteColoured(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, uint32_t mask,
                          float scale, int32_t screenSpace, uint32_t argb) {
  if (!entry) return;
  DrawBinding* binding = pageBinding(entry->page);
  if (!binding) return;
  const AtlasFileEntry& e = entry->entry;
  SpriteRect r = spriteRect(e, mirror, x, y, scale);
  // Screen-space callers pass wide-picture coordinates, so the camera must not move them.
  if (!screenSpace) {
    const float cx = cameraX(), cy = cameraY();
    r.left += cx;
    r.right += cx;
    r.top -= cy;
    r.bottom -= cy;
  }
  // The rectangle is already in its mirrored place. Exchanging the x edges while u keeps its order
  // is what flips the picture.
  if (mirror) std::swap(r.left, r.right);
  const QuadCorners q{{r.left, r.right, r.left, r.right},
                      {r.top, r.top, r.bottom, r.bottom},
                      {e.u0, e.u1, e.u0, e.u1},
                      {e.v0, e.v0, e.v1, e.v1}};
  // The sort depth is z squared and the vertex gets -z, so 990 gives 980100 and -990. Squaring
  // keeps the order only while z is not negative.
  writeQuad(q, mask, z * z, binding, hdVertexColour(argb), -z);
}

void hdDrawSprite(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, uint32_t mask, float scale,
                  int32_t screenSpace) {
  hdDrawSpriteColoured(entry, mirror, z, x, y, mask, scale, screenSpace, hdSpriteColour(hdColourMode()));
}

void hdDrawSpriteReflection(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, float scale) {
  if (!entry) return;
  DrawBinding* binding = pageBinding(entry->page);
  if (!binding) return;
  const AtlasFileEntry& e = entry->entry;
  SpriteRect r = spriteRect(e, mirror, x, y, scale);
  const float f = hdReflectionFactor(hdStageNumber());
  // The image's top edge is folded down below its bottom edge, which turns the picture upside
  // down. With top 100, bottom 180 and factor 0.4, the reflected top lies at 180 + 32 = 212.
  float top = r.bottom + f * (r.bottom - r.top);
  float bottom = r.bottom;
  const float cx = cameraX(), cy = cameraY();
  r.left += cx;
  r.right += cx;
  top -= cy;
  bottom -= cy;
  if (mirror) std::swap(r.left, r.right);
  const QuadCorners q{{r.left, r.right, r.left, r.right},
                      {top, top, bottom, bottom},
                      {e.u0, e.u1, e.u0, e.u1},
                      {e.v0, e.v0, e.v1, e.v1}};
  writeQuad(q, SPRITE_PASS_SHADOW, z * z, binding, hdVertexColour(0xFFFFFFFFu), -z);
}

void hdDrawSpriteHalf(const AtlasEntryRef* entry, float z, float x, float y, float scale) {
  if (!entry) return;
  DrawBinding* binding = pageBinding(entry->page);
  if (!binding) return;
  const AtlasFileEntry& e = entry->entry;
  SpriteRect r = spriteRect(e, 0, x, y, scale);
  const float cx = cameraX(), cy = cameraY();
  r.left += cx;
  r.right += cx;
  r.top -= cy;
  r.bottom -= cy;
  // Position and texture are cut at the same midpoint, so the right half is drawn exactly where it
  // would lie in the whole image.
  const float mid = (r.left + r.right) / 2, um = (e.u0 + e.u1) / 2;
  const QuadCorners q{{mid, r.right, mid, r.right},
                      {r.top, r.top, r.bottom, r.bottom},
                      {um, e.u1, um, e.u1},
                      {e.v0, e.v0, e.v1, e.v1}};
  writeQuad(q, SPRITE_PASS_WIDE_STAGE, z * z, binding, hdVertexColour(0xFFFFFFFFu), -z);
}

void hdDrawShadowLayer() {
  // Both a missing hook and a null texture end in a null binding, and the layer is then left out.
  ClTexture* texture = hdHooks.shadowColourTexture ? hdHooks.shadowColourTexture() : nullptr;
  DrawBinding* binding = pageBinding(texture);
  if (!binding) return;
  // The corners are the whole wide picture in screen units, so no camera offset is applied.
  const QuadCorners q{{0.0f, HD_WIDE_WIDTH, 0.0f, HD_WIDE_WIDTH},
                      {0.0f, 0.0f, HD_WIDE_HEIGHT, HD_WIDE_HEIGHT},
                      {0.0f, 1.0f, 0.0f, 1.0f},
                      {0.0f, 0.0f, 1.0f, 1.0f}};
  // The tint goes in as ABGR (red and blue exchanged), so the vertex holds the ARGB word
  // as it stands.
  writeQuad(q, SPRITE_PASS_WIDE_STAGE, 810000.0f, binding, hdShadowTint(hdStageNumber()), -900.0f);
}

// [SECTION] Collection

int32_t hdObjectType(int32_t n) {
  const uint8_t* ram = hdRam();
  const int32_t t = zv::zvRamObject(ram, uint32_t(n), zv::ZV_OBJ_TYPE2) / 2;
  const int32_t c = zv::zvRamObject(ram, uint32_t(n), zv::ZV_OBJ_NAME_FIRST);
  const int32_t s = hdStageNumber();
  int32_t art = t;
  auto pick = [s](int32_t onTwo, int32_t onThree, int32_t other) { return s == 2 ? onTwo : s == 3 ? onThree : other; };
  // Types 4, 5 and 9 choose their art by the first letter of the object's name and by the stage:
  // type 4 with 'G' gives 401 on stage 3 but 4 on stage 1.
  if (t == 4) art = c == 'G' ? pick(400, 401, 4) : pick(401, 400, 40);
  else if (t == 5) art = c == 'D' ? pick(500, 501, 5) : pick(501, 500, 50);
  else if (t == 9) art = c == 'Y' ? pick(9, 90, 900) : pick(90, 9, 901);
  int32_t character = -1;
  if (n == 0) character = gameSession.player1Character;
  else if (n == 1 && gamePlayerCount == 2) character = gameSession.player2Character;
  // A player's chosen character overrides the art found above: 0, 1 and 2 become 1000, 2000 and
  // 3000. Other values leave it alone.
  if (character >= 0 && character <= 2) art = (character + 1) * 1000;
  return art;
}

void hdCollectObjectSprite(int32_t n) {
  const uint8_t* ram = hdRam();
  const uint32_t u = uint32_t(n);
  const int32_t kind = zv::zvRamObject(ram, u, zv::ZV_OBJ_KIND);
  if (kind == 0) return;
  int32_t art = hdObjectType(n);
  const int32_t frame = zv::zvRamObject(ram, u, zv::ZV_OBJ_FRAME);
  if (frame == 0) return;
  const int32_t t = zv::zvRamObject(ram, u, zv::ZV_OBJ_TYPE2) / 2;
  const int32_t anim2 = zv::zvRamObject(ram, u, zv::ZV_OBJ_ANIM2);
  const int32_t a = anim2 / 2;
  bool stageEventActor = false;
  bool skipToEntry = false;
  if (a == 11) {
    if (kind == 8 || kind == 6) {
      // The sprite shows only in phases 2 and 3 of each four, which makes it blink. The event
      // flags below are set in the shown phases only.
      if ((zv::zvRamObject(ram, u, zv::ZV_OBJ_EVENT_PHASE) & 3) < 2) return;
      if (t == 7) hdStage.endOfLoopEvent = 1;
      else if (t == 6) gameSession.stageEventFlagA = 1;
      else if (t == 8) gameSession.stageEventFlagB = 1;
      stageEventActor = true;
    } else if ((kind == 56 || kind == 58) && t == 1) {
      if (n == 0) gameSessionPairs.player1HudHidden = 1;
      else gameSessionPairs.player2HudHidden = 1;
      return;
    }
  }
  // For a player slot in this state, a lives copy of 255 means no sprite and a hidden HUD. Slot 0
  // with another value goes straight to the image lookup.
  if (kind == 2 && t == 1 && a == 0) {
    if (n == 0) {
      if (hdStage.livesCopy[0] != 255) {
        skipToEntry = true;
      } else {
        gameSessionPairs.player1HudHidden = 1;
        return;
      }
    } else if (hdStage.livesCopy[1] == 255) {
      gameSessionPairs.player2HudHidden = 1;
      return;
    }
  }
  if (!skipToEntry) {
    // Set before the image lookup, so an enemy counts as collected even if its frame has no art.
    if (n >= 2 && n <= 7 && !stageEventActor) gameSessionPairs.enemyCollected = 1;
    if (a == 33 && kind == 28) return;
    // Character art 2000 has its own drawings for an odd anim2, so that direction uses 2500
    // unmirrored instead of a flipped 2000.
    if (art == 2000 && (anim2 & 1)) art = 2500;
    if (t == 6 && hdStage.placeholderActive) return;
  } else if (art == 2000 && (anim2 & 1)) {
    art = 2500;
  }
  const AtlasEntryRef* entry = hdFindAnimFrame(art, a, frame);
  if (!entry) return;
  const int32_t ground = zv::zvRamObject(ram, u, zv::ZV_OBJ_GROUND);
  const int32_t y = zv::zvRamObject(ram, u, zv::ZV_OBJ_Y);
  // The floor line decides the order and the slot breaks ties: ground 400 in slot 3 gives 6403.
  // With y = 380 the height is 20. The record carries t, not the art number, and the sort uses it.
  hdPushSprite(HdSprite{ground * 16 + n, n, 1, t, entry, float(zv::zvRamObject(ram, u, zv::ZV_OBJ_X)), float(y),
                        float(ground - y), (anim2 & 1) == 0 ? 1 : 0});
}

void hdCollectExtraSprites() {
  const uint8_t* ram = hdRam();
  for (uint32_t n = 2; n < 8; ++n) {
    const int32_t type2 = zv::zvRamObject(ram, n, zv::ZV_OBJ_TYPE2);
    if ((type2 == 12 || type2 == 13) && zv::zvRamObject(ram, n, zv::ZV_OBJ_KIND) != 32 && hdStage.placeholderActive == 1 &&
        gameSession.placeholderCountdown == 0) {
      gameSession.placeholderCountdown = 1;
    }
  }
  if (!hdStage.placeholderActive) return;
  if (hdStageNumber() == 1) {
    // The stand-in keeps this fixed name: the stage-1 boss's own resting frame.
    if (const AtlasEntryRef* entry = atlasFindEntry("type6-anim5-1_224")) {
      // On the actors' key scale 6696 is 418 * 16 + 8, just after slots 0 to 7 at ground 418.
      // Adding half the frame turns the top-left corner (2768, 288) into a centre.
      hdPushSprite(HdSprite{6696, 99, 0, 99, entry, entry->entry.fullWidth / 2 + 2768.0f,
                            entry->entry.fullHeight / 2 + 288.0f, 0.0f, 0});
    }
  }
  if (gameSession.placeholderCountdown > 0) {
    if (--gameSession.placeholderCountdown == 0) hdStage.placeholderActive = 0;
  }
}

int32_t hdCompareSprites(const HdSprite& a, const HdSprite& b) {
  // -1 is tested first so that it leads even over keys below it.
  if (a.sortKey == -1 || b.sortKey == -1) {
    if (a.sortKey == b.sortKey) return 0;
    return a.sortKey == -1 ? -1 : 1;
  }
  if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey ? -1 : 1;
  if (!(a.isActor && b.isActor)) return 0;
  // Among actors with equal keys the higher type is drawn first and so ends up behind; the lower
  // slot then goes first.
  if (a.type != b.type) return a.type > b.type ? -1 : 1;
  if (a.slot != b.slot) return a.slot < b.slot ? -1 : 1;
  return 0;
}

void hdSortSprites() {
  if (sprites.count < 2) return;
  // Unstable, as the order among equal entries is not fixed; the comparator is a strict
  // weak ordering (equal keys never hold two actors of one slot).
  std::sort(sprites.data, sprites.data + sprites.count,
            [](const HdSprite& a, const HdSprite& b) { return hdCompareSprites(a, b) < 0; });
}

} // namespace hd
