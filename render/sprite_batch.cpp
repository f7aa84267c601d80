// The sprite batch: reservations under the batch lock, the per-frame order shared by the
// nine list builds, and the list draws.
//
// All arrays are fixed: a frame allocates nothing. The order of a frame is made once, by
// the first build after the last reservation: every quad's key packs depth, binding
// position and quad number, so one sort of integers serves all nine lists, which then only
// filter it by mask.

#include <algorithm>
#include <cstring>

#include "foundation/concurrency/lock.h"
#include "render/render_gfx.h"
#include "render/shader.h"
#include "render/sprite_batch_internal.h"
#include "render/texture_internal.h"

namespace {

// A frame runs spriteBatchBeginFrame, reservations, spriteBatchBuildList per list,
// spriteBatchEndFrame, then spriteBatchDrawList, which reads the buffers of the current ring slot.
SpriteBatch g_batch{};

constexpr uint32_t kVertexBytes = SPRITE_BATCH_VERTICES * sizeof(SpriteVertex);
constexpr uint32_t kIndexBytes = SPRITE_BATCH_INDICES * sizeof(uint32_t);
// 480,000 bytes are 120,000 indices of 4 bytes. Changing a capacity or the size of SpriteVertex
// stops the build here until the totals are updated.
static_assert(kVertexBytes == 1080000 && kIndexBytes == 480000);
static_assert(sizeof(SPRITE_BATCH_BUILD_ORDER) / sizeof(SPRITE_BATCH_BUILD_ORDER[0]) == SPRITE_BATCH_LISTS);

// Both widths are also the shifts in spriteBatchOrderKey; with the 32 depth bits they use 56 of
// the key's 64 bits.
constexpr int32_t kQuadBits = 14;    // quad numbers below 16,384
constexpr int32_t kBindingBits = 10; // binding records below 1,024
static_assert(SPRITE_BATCH_QUADS <= (1 << kQuadBits) && DRAW_BINDING_POOL <= (1 << kBindingBits));
constexpr uint64_t kQuadMask = (1u << kQuadBits) - 1;

// The input-element candidates of SpriteVertex; a command's layout takes those its vertex
// shader's signature asks for.
const ShaderInputCandidate kCandidates[] = {
    {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 24, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_POSITION},
    {{"COLOR", 0, GFX_FORMAT_R8G8B8A8_UNORM, 0, 8, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_COLOR},
    {{"NORMAL", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 12, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_NORMAL},
    {{"TEXCOORD", 0, GFX_FORMAT_R32G32_FLOAT, 0, 0, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_TEXCOORD},
};
constexpr int32_t kCandidateCount = sizeof kCandidates / sizeof kCandidates[0];

// Uploads only what the frame used: the reserved vertices and the indices the builds
// copied.
void unmapPair(ClGfxContext* context) {
  // b.ring must still name the slot that was mapped, so callers unmap before they advance it.
  // Without a context the pointers are dropped and nothing is uploaded.
  SpriteBatch& b = g_batch;
  if (context) {
    if (b.mappedVertices) context->unmapWritten(b.vertexBuffers[b.ring], static_cast<uint32_t>(b.vertices) * sizeof(SpriteVertex));
    if (b.mappedIndices) context->unmapWritten(b.indexBuffers[b.ring], static_cast<uint32_t>(b.indexCursor) * sizeof(uint32_t));
  }
  b.mappedVertices = nullptr;
  b.mappedIndices = nullptr;
}

// A quad that may be drawn: a binding of the pool, an index range inside what was
// reserved, every index inside the vertex buffer (GL does not bound index reads).
bool usable(int32_t quad, int32_t* bindingRecord) {
  SpriteBatch& b = g_batch;
  const int32_t record = drawBindingRecordIndex(b.bindings[quad]);
  if (record < 0) {
    ++b.dropped.noBinding;
    return false;
  }
  const SpriteIndexRange r = b.indexRanges[quad];
  if (static_cast<uint64_t>(r.first) + r.count > static_cast<uint64_t>(b.indices)) {
    ++b.dropped.badIndices;
    return false;
  }
  const uint32_t* index = b.staging + r.first;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < r.count; ++i) largest = std::max(largest, index[i]);
  if (largest >= static_cast<uint32_t>(SPRITE_BATCH_VERTICES)) {
    ++b.dropped.badIndices;
    return false;
  }
  *bindingRecord = record;
  return true;
}

void buildOrder() {
  SpriteBatch& b = g_batch;
  // The drop counts restart because a later reservation makes the whole order again, and the same
  // bad quad would otherwise be counted twice.
  b.dropped.noBinding = b.dropped.badIndices = 0;
  int32_t n = 0;
  for (int32_t quad = 0; quad < b.quads; ++quad) {
    if (b.masks[quad] == 0) continue; // in no list
    int32_t record = 0;
    if (!usable(quad, &record)) continue;
    b.order[n++] = spriteBatchOrderKey(b.depths[quad], record, quad);
  }
  std::sort(b.order, b.order + n);
  b.orderCount = n;
  // Records how many quads the order covers. spriteBatchBuildList makes a new one only when
  // b.quads differs, so a depth changed later without a new reservation has no effect.
  b.orderQuads = b.quads;
}

} // namespace

SpriteBatch& spriteBatchState() { return g_batch; }

// Packs inverted depth above binding record above quad number, so equal depths group by binding
// and then keep reservation order. Depth 2.0 gives a top part of 0x3FFFFFFF and depth 1.0 gives
// 0x407FFFFF, so 2.0 sorts first. bindingRecord must be below 1,024 or it would spill into the
// depth bits.
uint64_t spriteBatchOrderKey(float depth, int32_t bindingRecord, int32_t quad) {
  if (depth == 0.0f) depth = 0.0f; // -0 sorts with +0
  uint32_t bits;
  std::memcpy(&bits, &depth, sizeof bits);
  // Ascending unsigned order of the bits is ascending order of the floats; inverted, the
  // deepest quad comes first.
  const uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
  return static_cast<uint64_t>(~ascending) << (kQuadBits + kBindingBits) |
         static_cast<uint64_t>(bindingRecord) << kQuadBits | (static_cast<uint64_t>(quad) & kQuadMask);
}

int32_t spriteBatchCreate() {
  SpriteBatch& b = g_batch;
  if (b.created.load()) return 1;
  ClGfxDevice* device = renderGfx().device;
  if (!device) return 0;
  const GfxBufferDesc vertexDesc{kVertexBytes, GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
  const GfxBufferDesc indexDesc{kIndexBytes, GFX_USAGE_DYNAMIC, GFX_BIND_INDEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
  bool ok = lockCreate(&b.lock) == 1;
  // After the first failure ok stays false and the remaining buffers are set to null, so the
  // release below meets only real buffers or null.
  for (int32_t i = 0; i < SPRITE_BATCH_RING; ++i) {
    b.vertexBuffers[i] = ok ? device->createBuffer(vertexDesc, nullptr) : nullptr;
    b.indexBuffers[i] = ok ? device->createBuffer(indexDesc, nullptr) : nullptr;
    ok = ok && b.vertexBuffers[i] && b.indexBuffers[i];
  }
  b.ring = 0;
  b.mappedVertices = nullptr;
  b.mappedIndices = nullptr;
  b.quads = b.vertices = b.indices = b.indexCursor = 0;
  b.orderQuads = -1;
  for (SpriteDrawList& list : b.lists) list.count = 0;
  if (!ok) {
    // spriteBatchRelease does nothing unless created is set, so it is set here to free whatever
    // was made.
    b.created.store(1);
    spriteBatchRelease();
    return 0;
  }
  b.created.store(1);
  return 1;
}

void spriteBatchRelease() {
  SpriteBatch& b = g_batch;
  // The exchange lets one caller through; a second release, or one before creation, returns here.
  if (!b.created.exchange(0)) return;
  unmapPair(renderGfx().context);
  if (b.lock) lockRelease(&b.lock);
  for (int32_t i = 0; i < SPRITE_BATCH_RING; ++i) {
    if (b.vertexBuffers[i]) b.vertexBuffers[i]->release();
    if (b.indexBuffers[i]) b.indexBuffers[i]->release();
    b.vertexBuffers[i] = b.indexBuffers[i] = nullptr;
  }
  b.quads = b.vertices = b.indices = b.indexCursor = 0;
  for (SpriteDrawList& list : b.lists) list.count = 0;
}

int32_t spriteBatchCreated() { return g_batch.created.load(); }

int32_t spriteBatchMapped() {
  SpriteBatch& b = g_batch;
  if (!b.created.load()) return 0;
  ClLockScope hold(b.lock);
  return b.mappedVertices && b.mappedIndices ? 1 : 0;
}

// Claims consecutive ranges under the lock; the caller fills them outside it, since no two
// reservations overlap. What it writes must be absolute: with firstVertex 40, its corner 2 is
// index 42, and an index range starts at firstIndex plus the local position. A refusal returns an
// empty slice and reserves nothing.
SpriteBatchSlice spriteBatchReserve(int32_t quads, int32_t vertices, int32_t indices) {
  SpriteBatch& b = g_batch;
  if (quads < 0 || vertices < 0 || indices < 0 || !b.created.load() || !renderDeviceReady()) return SpriteBatchSlice{};
  int32_t firstQuad = 0, firstVertex = 0, firstIndex = 0;
  SpriteVertex* mappedVertices = nullptr;
  {
    ClLockScope hold(b.lock);
    if (!b.mappedVertices || !b.mappedIndices) return SpriteBatchSlice{};
    // Each total must stay below its capacity: 119,999 indices are accepted and 120,000 refused.
    // The 64-bit sums keep large requests from overflowing.
    if (static_cast<int64_t>(b.vertices) + vertices >= SPRITE_BATCH_VERTICES ||
        static_cast<int64_t>(b.indices) + indices >= SPRITE_BATCH_INDICES ||
        static_cast<int64_t>(b.quads) + quads >= SPRITE_BATCH_QUADS) {
      return SpriteBatchSlice{};
    }
    firstQuad = b.quads;
    firstVertex = b.vertices;
    firstIndex = b.indices;
    mappedVertices = b.mappedVertices;
    b.quads += quads;
    b.vertices += vertices;
    b.indices += indices;
  }
  // A cell the producer leaves unfilled puts its quad in no list.
  std::memset(b.masks + firstQuad, 0, sizeof(uint32_t) * static_cast<size_t>(quads));
  std::memset(b.bindings + firstQuad, 0, sizeof(DrawBinding*) * static_cast<size_t>(quads));
  SpriteBatchSlice s;
  s.vertices = mappedVertices + firstVertex;
  s.indices = b.staging + firstIndex;
  s.firstIndex = static_cast<uint32_t>(firstIndex);
  s.firstVertex = static_cast<uint32_t>(firstVertex);
  s.masks = b.masks + firstQuad;
  s.indexRanges = b.indexRanges + firstQuad;
  s.depths = b.depths + firstQuad;
  s.bindings = b.bindings + firstQuad;
  s.clipIds = b.clipIds + firstQuad;
  return s;
}

void spriteBatchBeginFrame() {
  SpriteBatch& b = g_batch;
  if (!b.created.load()) return;
  ClGfxContext* context = renderGfx().context;
  ClLockScope hold(b.lock);
  // Comes before the ring moves on, while it still names last frame's buffers; after
  // spriteBatchEndFrame both pointers are already null.
  unmapPair(context);
  b.ring = (b.ring + 1) % SPRITE_BATCH_RING;
  GfxMappedSubresource vertices{}, indices{};
  if (context && context->map(b.vertexBuffers[b.ring], 0, GFX_MAP_WRITE_DISCARD, 0, &vertices)) {
    b.mappedVertices = static_cast<SpriteVertex*>(vertices.data);
    if (context->map(b.indexBuffers[b.ring], 0, GFX_MAP_WRITE_DISCARD, 0, &indices)) {
      b.mappedIndices = static_cast<uint32_t*>(indices.data);
    } else {
      // Both buffers end up mapped or neither does; reservations and builds refuse to run without
      // the pair.
      unmapPair(context);
    }
  }
  b.quads = b.vertices = b.indices = b.indexCursor = 0;
  b.orderCount = 0;
  b.orderQuads = -1;
  b.dropped = SpriteBatchDropped{};
  for (SpriteDrawList& list : b.lists) list.count = 0;
}

// Walks the shared order and copies the indices of each matching quad into the mapped buffer,
// starting a new command when the binding changes. It takes no lock, so producers must have filled
// their slices before.
void spriteBatchBuildList(int32_t list, uint32_t mask) {
  SpriteBatch& b = g_batch;
  if (list < 0 || list >= SPRITE_BATCH_LISTS || !b.mappedVertices || !b.mappedIndices) return;
  SpriteDrawList& out = b.lists[list];
  out.count = 0;
  if (b.quads == 0) return;
  if (b.orderQuads != b.quads) buildOrder();
  const DrawBinding* previous = nullptr;
  SpriteDrawCommand* command = nullptr;
  for (int32_t i = 0; i < b.orderCount; ++i) {
    const int32_t quad = static_cast<int32_t>(b.order[i] & kQuadMask);
    // Every bit of mask is needed: for mask 6, a quad with 7 is taken and one with 2 is not.
    if ((b.masks[quad] & mask) != mask) continue;
    const SpriteIndexRange r = b.indexRanges[quad];
    // A quad in several lists is copied once per list, so the cursor can pass the number of
    // reserved indices and needs its own limit. A smaller quad later in the order may still fit.
    if (static_cast<int64_t>(b.indexCursor) + r.count > SPRITE_BATCH_INDICES) {
      ++b.dropped.indexBufferFull;
      continue;
    }
    const DrawBinding* binding = b.bindings[quad];
    // Quads left out do not move the cursor, so the indices of one command stay contiguous and one
    // draw covers them. Bindings A, A, B, A give three commands, since merging across B would
    // break the depth order.
    if (!command || binding != previous) {
      command = &out.commands[out.count++];
      *command = SpriteDrawCommand{binding, static_cast<uint32_t>(b.indexCursor), 0};
      previous = binding;
    }
    std::memcpy(b.mappedIndices + b.indexCursor, b.staging + r.first, sizeof(uint32_t) * r.count);
    b.indexCursor += static_cast<int32_t>(r.count);
    command->indexCount += r.count;
  }
}

void spriteBatchEndFrame() {
  SpriteBatch& b = g_batch;
  if (!b.created.load()) return;
  ClGfxContext* context = renderGfx().context;
  {
    ClLockScope hold(b.lock);
    unmapPair(context);
  }
  const SpriteBatchDropped& d = b.dropped;
  // indexBufferFull counts per list, so one quad can add to it several times; the other two count
  // a quad once.
  if (d.noBinding || d.badIndices || d.indexBufferFull) {
    gfxDebugLine("sprite batch: quads left out this frame: %d without a binding, %d with bad indices, %d over the "
                 "index buffer",
                 d.noBinding, d.badIndices, d.indexBufferFull);
  }
}

void spriteBatchDrawList(int32_t list) {
  SpriteBatch& b = g_batch;
  ClGfxContext* context = renderGfx().context;
  if (!b.created.load() || !context || list < 0 || list >= SPRITE_BATCH_LISTS) return;
  context->iaSetPrimitiveTopology(GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ClGfxBuffer* vertexBuffer = b.vertexBuffers[b.ring];
  const uint32_t stride = sizeof(SpriteVertex), offset = 0;
  const SpriteDrawList& commands = b.lists[list];
  for (int32_t i = 0; i < commands.count; ++i) {
    const SpriteDrawCommand& c = commands.commands[i];
    ClShader* shader = c.binding->shader;
    if (!shader || !shader->working) continue;
    // The shader finds its stored element list again by the address of kCandidates. layoutKey
    // points into that record, so later draws reuse the layout hash.
    const ShaderInputElements e = shaderInputElements(shader, kCandidates, kCandidateCount);
    context->iaSetInputLayout(inputLayoutGet(e.elements, e.count, shader, e.layoutKey));
    context->iaSetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    context->iaSetIndexBuffer(b.indexBuffers[b.ring], GFX_FORMAT_R32_UINT, 0);
    shaderUploadConstants(shader);
    shaderUploadMatrices(shader);
    if (!drawBindingApply(c.binding)) continue;
    // Base vertex 0, because the stored indices already count from the start of the vertex buffer.
    context->drawIndexed(c.indexCount, c.firstIndex, 0);
  }
  if (ClShader* current = drawBindingCurrentShader()) current->unbind();
  drawBindingCacheClear();
}
