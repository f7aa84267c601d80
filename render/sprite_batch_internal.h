// The sprite batch's record, for its own file and its tests. No promise to anyone else.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "render/sprite_batch.h"

struct PlatformMutex;

struct SpriteDrawCommand {
  const DrawBinding* binding;
  uint32_t firstIndex; // in the frame's mapped index buffer
  uint32_t indexCount;
};

// Room for one command per quad: a list can never run out.
struct SpriteDrawList {
  int32_t count;
  SpriteDrawCommand commands[SPRITE_BATCH_QUADS];
};

// Why quads were left out of lists this frame (each counted once per list).
struct SpriteBatchDropped {
  int32_t noBinding;
  int32_t badIndices; // range outside the reserved indices, or a vertex past 30,000
  int32_t indexBufferFull;
};

struct SpriteBatch {
  ClGfxBuffer* vertexBuffers[SPRITE_BATCH_RING];
  ClGfxBuffer* indexBuffers[SPRITE_BATCH_RING];
  int32_t ring;
  SpriteVertex* mappedVertices; // null while not mapped
  uint32_t* mappedIndices;
  int32_t quads;
  int32_t vertices;
  int32_t indices;
  int32_t indexCursor; // indices copied into the mapped index buffer by the builds
  uint32_t staging[SPRITE_BATCH_INDICES];
  uint32_t masks[SPRITE_BATCH_QUADS];
  SpriteIndexRange indexRanges[SPRITE_BATCH_QUADS];
  float depths[SPRITE_BATCH_QUADS];
  DrawBinding* bindings[SPRITE_BATCH_QUADS];
  int32_t clipIds[SPRITE_BATCH_QUADS];
  SpriteDrawList lists[SPRITE_BATCH_LISTS];
  // Every usable quad of the frame in draw order (depth, binding, number packed in one
  // key), made by the first build and reused by the others while the quad count holds.
  uint64_t order[SPRITE_BATCH_QUADS];
  int32_t orderCount;
  int32_t orderQuads; // the quad count the order was made for; -1: none
  SpriteBatchDropped dropped;
  PlatformMutex* lock;
  std::atomic<int32_t> created;
};

SpriteBatch& spriteBatchState();

// The order key of a quad: depth descending, then the binding's pool position (address
// order), then the quad number.
uint64_t spriteBatchOrderKey(float depth, int32_t bindingRecord, int32_t quad);
