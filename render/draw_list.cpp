// The draw list: fixed parallel arrays, a radix sort of 2-byte entry numbers and the
// emission into the sprite batch.
//
// The sort key of an entry is layer << 10 | the binding's pool position (address order:
// the pool's records are one array). Three stable passes of 9 bits over the entries in add
// order leave equal keys in add order, so no entry number needs to be in the key.

#include <algorithm>
#include <cstring>

#include "render/canvas.h"
#include "render/draw_list_internal.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture_internal.h"

namespace {

DrawListState g_list{};

constexpr int32_t kBindingBits = 10;
static_assert(DRAW_BINDING_POOL <= (1 << kBindingBits), "binding positions fit their bits");
static_assert(DRAW_LIST_CAPACITY <= 65536, "entry numbers are u16");
constexpr int32_t kDigitBits = 9;
constexpr int32_t kDigits = 3;
static_assert(kDigits * kDigitBits >= 16 + kBindingBits, "the passes cover the key");
constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;

uint32_t swapRedBlue(uint32_t argb) { return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16; }

// Writes entry e as quad k of the slice.
void writeQuad(const SpriteBatchSlice& s, int32_t k, int32_t e, uint32_t mask, float zFactor) {
  const DrawQuad& q = g_list.quads[e];
  const float layer = static_cast<float>(g_list.layers[e]);
  const float z = layer * zFactor;
  const uint32_t colour = swapRedBlue(q.colour);
  SpriteVertex* v = s.vertices + 4 * k;
  v[0] = SpriteVertex{q.uMin, q.vMin, colour, 0, 0, 0, q.x, q.y, z};
  v[1] = SpriteVertex{q.uMax, q.vMin, colour, 0, 0, 0, q.x + q.width, q.y, z};
  v[2] = SpriteVertex{q.uMin, q.vMax, colour, 0, 0, 0, q.x, q.y + q.height, z};
  v[3] = SpriteVertex{q.uMax, q.vMax, colour, 0, 0, 0, q.x + q.width, q.y + q.height, z};
  const uint32_t f = s.firstVertex + 4u * static_cast<uint32_t>(k);
  uint32_t* index = s.indices + 6 * k;
  index[0] = f;
  index[1] = f + 1;
  index[2] = f + 2;
  index[3] = f + 1;
  index[4] = f + 3;
  index[5] = f + 2;
  s.masks[k] = mask;
  s.indexRanges[k] = SpriteIndexRange{s.firstIndex + 6u * static_cast<uint32_t>(k), 6};
  s.depths[k] = -layer;
  s.bindings[k] = q.binding;
  s.clipIds[k] = g_list.clipIds[e];
}

} // namespace

DrawListState& drawListState() { return g_list; }

void drawListReset() {
  g_list.count = 0;
  g_list.sortedCount = 0;
  g_list.currentClipId = 0;
}

int32_t drawListCount() { return g_list.count; }

void drawListAdd(uint16_t layer, DrawBinding* binding, float x, float y, float width, float height, uint32_t colour,
                 const float* uvMin, const float* uvMax) {
  if (g_list.count >= DRAW_LIST_CAPACITY) return;
  if (drawBindingRecordIndex(binding) < 0 || !binding->shader || !binding->shader->working) return;
  const int32_t e = g_list.count++;
  DrawQuad& q = g_list.quads[e];
  q.x = x;
  q.y = y;
  q.width = width;
  q.height = height;
  q.uMin = uvMin ? uvMin[0] : 0.0f;
  q.vMin = uvMin ? uvMin[1] : 0.0f;
  q.uMax = uvMax ? uvMax[0] : 1.0f;
  q.vMax = uvMax ? uvMax[1] : 1.0f;
  q.binding = binding;
  q.colour = colour;
  g_list.layers[e] = layer;
  g_list.clipIds[e] = g_list.currentClipId;
}

void drawListSort() {
  DrawListState& s = g_list;
  const int32_t n = s.count;
  for (int32_t e = 0; e < n; ++e) {
    // Bindings were checked at the add; a purge since then cannot happen within a frame.
    const int32_t record = std::max(drawBindingRecordIndex(s.quads[e].binding), 0);
    s.keys[e] = static_cast<uint32_t>(s.layers[e]) << kBindingBits | static_cast<uint32_t>(record);
    s.order[e] = static_cast<uint16_t>(e);
  }
  uint16_t* from = s.order;
  uint16_t* to = s.scratch;
  for (int32_t digit = 0; digit < kDigits; ++digit) {
    const int32_t shift = digit * kDigitBits;
    int32_t start[kDigitMask + 2] = {};
    for (int32_t i = 0; i < n; ++i) ++start[(s.keys[from[i]] >> shift & kDigitMask) + 1];
    if (start[1] == n) continue; // every key has this digit 0: the pass would change nothing
    for (uint32_t b = 1; b <= kDigitMask + 1; ++b) start[b] += start[b - 1];
    for (int32_t i = 0; i < n; ++i) to[start[s.keys[from[i]] >> shift & kDigitMask]++] = from[i];
    std::swap(from, to);
  }
  if (from != s.order) std::memcpy(s.order, from, sizeof(uint16_t) * static_cast<size_t>(n));
  s.sortedCount = n;
}

void drawListEmitLayers(uint32_t mask, uint16_t firstLayer, uint16_t lastLayer, float zFactor) {
  if (!spriteBatchCreated() || firstLayer > lastLayer) return;
  const DrawListState& s = g_list;
  const uint16_t* begin = s.order;
  const uint16_t* end = s.order + s.sortedCount;
  const uint16_t* lo = std::partition_point(begin, end, [&](uint16_t e) { return s.layers[e] < firstLayer; });
  const uint16_t* hi = std::partition_point(lo, end, [&](uint16_t e) { return s.layers[e] <= lastLayer; });
  const int32_t n = static_cast<int32_t>(hi - lo);
  if (n == 0) return;
  // One reservation for the whole range; when the batch cannot take it all, entry by entry
  // until it refuses (every entry is the same size, so the rest would be refused too).
  const SpriteBatchSlice all = spriteBatchReserve(n, 4 * n, 6 * n);
  if (all.vertices) {
    for (int32_t k = 0; k < n; ++k) writeQuad(all, k, lo[k], mask, zFactor);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    const SpriteBatchSlice one = spriteBatchReserve(1, 4, 6);
    if (!one.vertices) return;
    writeQuad(one, 0, lo[k], mask, zFactor);
  }
}

void drawListSortAndEmit() {
  if (!canvasSystemStarted()) return;
  drawListSort();
  g_list.currentClipId = 0;
  for (const DrawListRange& r : DRAW_LIST_EMIT_RANGES) drawListEmitLayers(r.mask, r.firstLayer, r.lastLayer, 0.0f);
}

void drawListFrameEnd() {
  if (!canvasSystemStarted()) return;
  g_list.count = 0;
  g_list.sortedCount = 0;
}
