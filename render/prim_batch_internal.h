// Primitive-batch internals: the tables, contexts and task records, the geometry, and the
// test-only entry that fills the tables (nothing in the game produces items).
#pragma once

#include "foundation/concurrency/jobs.h"
#include "foundation/containers/indexed_pool.h"
#include "render/prim_batch.h"
#include "render/sprite_batch.h"

struct PrimContext;

// One task's share of a job: consecutive collected items and their reserved cells.
struct PrimTask {
  PrimContext* context;
  int32_t first; // position in the context's collected items
  int32_t count;
  SpriteVertex* vertices; // 8 per item
  uint32_t* indices;      // 18 per item
  uint32_t firstVertex;   // vertex number of vertices[0]
  uint32_t firstIndex;    // staging position of indices[0]
  uint32_t* masks;
  SpriteIndexRange* indexRanges;
  float* depths;
  DrawBinding** bindings;
  int32_t* clipIds;
  int32_t poolIndex;
};

struct PrimContext {
  uint32_t mask;
  float cameraPosition[4];
  Job* job; // null while free
  int32_t kind;
  const PrimItem* items; // the table the job reads
  uint8_t collected[PRIM_TABLE_ITEMS];
  int32_t collectedCount;
  IndexedPool<PrimTask, PRIM_TASKS_PER_CONTEXT> tasks;
  int32_t poolIndex;
};

struct PrimItemTable {
  PrimItem items[PRIM_TABLE_ITEMS];
  int32_t count;
};

// What the last split of a kind did (test view).
struct PrimSplitStats {
  int32_t items;    // collected
  int32_t tasks;    // submitted
  int32_t perTask;
  int32_t reserved; // 1 when the sprite batch gave the quads
};

// Test-only: appends item to the table of kind at bufferIndex. Returns 1, or 0 for a kind
// or index out of range, a full table or a null binding.
int32_t primBatchesTestAddItem(int32_t kind, int32_t bufferIndex, const PrimItem& item);
const PrimItemTable& primItemTable(int32_t kind, int32_t bufferIndex);
// Contexts of kind in use; a context taken and given back as primBatchesBuild does (test:
// holding all four makes the kind skip).
int32_t primContextsUsed(int32_t kind);
PrimContext* primContextTake(int32_t kind);
void primContextRelease(PrimContext* context);
PrimSplitStats primLastSplit(int32_t kind);
// Kinds skipped since primBatchesInit because no context was free or the job failed.
int32_t primSkippedCount();

// The 8 vertices of one item seen from camera (4 f32), indices local (0-7); depth out.
void primItemGeometry(int32_t kind, const PrimItem& item, const float* camera, SpriteVertex vertices[PRIM_ITEM_VERTICES],
                      uint32_t indices[PRIM_ITEM_INDICES], float* depth);
