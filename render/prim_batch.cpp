// Primitive batches: the item tables, the three jobs (split on the render thread, run on
// the workers, finish on the waiting thread) and the camera-facing geometry.
//
// [SECTION] State
// [SECTION] Geometry
// [SECTION] Jobs
// [SECTION] Interface

#include "render/prim_batch_internal.h"

#include <algorithm>
#include <cmath>

#include "foundation/concurrency/lock.h"
#include "render/render_thread.h"

namespace {

// [SECTION] State

PrimItemTable g_tables[PRIM_KINDS][2]{};
IndexedPool<PrimContext, PRIM_CONTEXTS_PER_KIND> g_contexts[PRIM_KINDS]{};
PrimSplitStats g_lastSplit[PRIM_KINDS]{};
int32_t g_skipped = 0;
const float kZero[4] = {0, 0, 0, 0};

// Resets one kind's pool to all free. The caller holds the job lock, except during static
// initialisation.
void linkPoolUnlocked(int32_t kind) {
  IndexedPool<PrimContext, PRIM_CONTEXTS_PER_KIND>& pool = g_contexts[kind];
  indexedPoolInit(pool);
  for (PrimContext& c : pool.records) {
    // indexedPoolInit has already numbered the records, so the index is carried over the reset
    // that would otherwise wipe it.
    const int32_t index = c.poolIndex;
    c = PrimContext{};
    c.poolIndex = index;
    c.kind = kind;
    // Each context owns a nested pool of task records, which the reset above cleared and which
    // needs linking of its own.
    indexedPoolInit(c.tasks);
  }
}

int32_t linkPool(int32_t kind) {
  ClLockScope hold(jobLock());
  linkPoolUnlocked(kind);
  return 1;
}

// The pools are linked at program start, before graphics start-up links them again.
const bool g_linked = [] {
  for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) linkPoolUnlocked(kind);
  return true;
}();

// [SECTION] Geometry

struct V3 {
  float x, y, z;
};
inline V3 v3(const float* p) { return {p[0], p[1], p[2]}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
// `fallback` for a vector too short to have a direction.
inline V3 unit(V3 a, V3 fallback) {
  const float len = length(a);
  return len > 1e-12f ? a * (1.0f / len) : fallback;
}
// A unit vector at right angles to the unit d.
inline V3 perpendicular(V3 d) {
  // The helper axis must not be parallel to d, or the cross product vanishes. For d = (0, 1, 0)
  // the x axis is taken.
  const V3 other = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
  return unit(cross(d, other), V3{1, 0, 0});
}

// Swaps bytes 0 and 2, leaving alpha and green alone: 0xFF102030 becomes 0xFF302010.
inline uint32_t exchangeRedBlue(uint32_t argb) { return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16; }

// Camera-facing frame at centre: the forward direction away from the camera, right and up
// across it (world up kept as up where it can be).
void facingFrame(V3 centre, V3 camera, V3* forward, V3* right, V3* up) {
  *forward = unit(centre - camera, V3{0, 0, -1});
  V3 r = cross(*forward, V3{0, 1, 0});
  // Looking straight up or down makes the first cross product zero, so the z axis stands in for
  // world up.
  if (length(r) < 1e-6f) r = cross(*forward, V3{0, 0, 1});
  *right = unit(r, V3{1, 0, 0});
  *up = cross(*right, *forward);
}

// Two vertices per row, rows 0-3; three quads between them.
void stripIndices(uint32_t* indices) {
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t a = 2 * k;
    // Both triangles share the edge a + 1, a + 2. For k = 1 they are 2, 3, 4 and 3, 5, 4.
    const uint32_t quad[6] = {a, a + 1, a + 2, a + 1, a + 3, a + 2};
    std::copy(quad, quad + 6, indices + 6 * k);
  }
}

} // namespace

void primItemGeometry(int32_t kind, const PrimItem& item, const float* cameraPosition, SpriteVertex* vertices,
                      uint32_t* indices, float* depth) {
  const V3 camera = v3(cameraPosition ? cameraPosition : kZero);
  const uint32_t colour = exchangeRedBlue(item.colour);
  const V3 start = v3(item.start);
  // Every kind must call this for all of slots 0-7, because the caller's reserved vertices are
  // filled nowhere else.
  auto put = [&](int i, V3 p, float u, float v, V3 normal) {
    vertices[i] = SpriteVertex{u, v, colour, normal.x, normal.y, normal.z, p.x, p.y, p.z};
  };

  if (kind == PRIM_KIND_BEAM) {
    const V3 end = v3(item.end);
    const V3 along = end - start;
    // Facing and depth are both taken from the midpoint, so the whole ribbon has one normal and
    // one sort distance.
    const V3 mid = start + along * 0.5f;
    const V3 dir = unit(along, V3{1, 0, 0});
    const V3 toward = unit(camera - mid, V3{0, 0, 1});
    // Across the beam and across the line of sight: the ribbon shows its full width.
    V3 side = cross(dir, toward);
    // A beam pointing at the camera has no sideways direction of its own, so any perpendicular
    // will do.
    side = length(side) < 1e-6f ? perpendicular(dir) : unit(side, V3{1, 0, 0});
    const V3 half = side * (item.size * 0.5f);
    for (int k = 0; k < 4; ++k) {
      const float t = static_cast<float>(k) / 3.0f;
      const V3 p = start + along * t;
      put(2 * k, p - half, 0.0f, t, toward);
      put(2 * k + 1, p + half, 1.0f, t, toward);
    }
    stripIndices(indices);
    *depth = length(mid - camera);
    return;
  }

  V3 forward, right, up;
  facingFrame(start, camera, &forward, &right, &up);
  const V3 normal = forward * -1.0f;
  if (kind == PRIM_KIND_BILLBOARD) {
    for (int k = 0; k < 4; ++k) {
      const float t = static_cast<float>(k) / 3.0f;
      // Rows run from the top edge to the bottom. With size 3 they lie at +3, +1, -1 and -3 along
      // up, while v goes from 0 to 1.
      const V3 row = start + up * (item.size * (1.0f - 2.0f * t));
      put(2 * k, row - right * item.size, 0.0f, t, normal);
      put(2 * k + 1, row + right * item.size, 1.0f, t, normal);
    }
    stripIndices(indices);
  } else {
    // An octagon as a fan of six triangles from vertex 0.
    for (int k = 0; k < 8; ++k) {
      // Corner k sits at 45k degrees. Corner 0 is at the right with texture coordinates (1, 0.5),
      // corner 2 at the top with (0.5, 0); v is flipped because it grows downwards.
      const double a = 2.0 * M_PI * k / 8.0;
      const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
      put(k, start + right * (item.size * c) + up * (item.size * s), 0.5f + 0.5f * c, 0.5f - 0.5f * s, normal);
    }
    // The last triangle is 0, 6, 7, giving the same 18 indices as the strips, so one reservation
    // size fits every kind.
    for (uint32_t k = 1; k <= 6; ++k) {
      indices[3 * (k - 1)] = 0;
      indices[3 * (k - 1) + 1] = k;
      indices[3 * (k - 1) + 2] = k + 1;
    }
  }
  *depth = length(start - camera);
}

namespace {

// [SECTION] Jobs

void giveBack(PrimContext* context) {
  // The job lock must be held, as this changes the shared pool. Relinking releases all task
  // records at once; kind and poolIndex are kept for the next user.
  indexedPoolInit(context->tasks);
  context->job = nullptr;
  context->collectedCount = 0;
  indexedPoolRelease(g_contexts[context->kind], context);
}

// Render thread, inside jobCreate (the job lock is held).
void primSplit(void* data, Job* job) {
  PrimContext* ctx = static_cast<PrimContext*>(data);
  ctx->job = job;
  const PrimItemTable& table = g_tables[ctx->kind][renderDoubleBufferIndex() & 1];
  ctx->items = table.items;
  ctx->collectedCount = 0;
  // The limit also keeps every index at 99 or below, which fits the uint8_t entries of collected.
  const int32_t count = std::clamp(table.count, 0, PRIM_TABLE_ITEMS);
  for (int32_t i = 0; i < count; ++i) {
    // All the job's bits must be present: an item with mask 6 passes jobs 4 and 2, one with mask 2
    // passes only job 2. A job mask of 0 would take every item.
    if ((table.items[i].mask & ctx->mask) == ctx->mask) ctx->collected[ctx->collectedCount++] = static_cast<uint8_t>(i);
  }
  const int32_t b = ctx->collectedCount;
  PrimSplitStats& stats = g_lastSplit[ctx->kind];
  // Reset before reserving, so a refused reservation still reports how many items were collected.
  stats = PrimSplitStats{b, 0, 0, 0};

  // The slice starts empty, so the vertices test below covers both a job without items and a
  // refused reservation.
  SpriteBatchSlice slice{};
  if (b > 0) slice = spriteBatchReserve(b, PRIM_ITEM_VERTICES * b, PRIM_ITEM_INDICES * b);
  if (slice.vertices) {
    stats.reserved = 1;
    const int32_t perTask = primSplitPerTask(b, workersCount());
    stats.perTask = perTask;
    // Example: 70 items and 8 workers give 8 per task, hence nine tasks, the last with 6 items.
    // The loop relies on perTask being at least 1 whenever b is.
    for (int32_t first = 0; first < b; first += perTask) {
      PrimTask* task = indexedPoolTake(ctx->tasks);
      if (!task) break; // cannot happen: perTask keeps the tasks within the records
      const int32_t n = std::min(perTask, b - first);
      // The assignment below replaces the whole record, so its pool index is saved and put back as
      // the last member.
      const int32_t poolIndex = task->poolIndex;
      *task = PrimTask{ctx,
                       first,
                       n,
                       slice.vertices + PRIM_ITEM_VERTICES * first,
                       slice.indices + PRIM_ITEM_INDICES * first,
                       slice.firstVertex + static_cast<uint32_t>(PRIM_ITEM_VERTICES * first),
                       slice.firstIndex + static_cast<uint32_t>(PRIM_ITEM_INDICES * first),
                       slice.masks + first,
                       slice.indexRanges + first,
                       slice.depths + first,
                       slice.bindings + first,
                       slice.clipIds + first,
                       poolIndex};
      // Tasks pushed earlier still run; only this task's items and those after it are dropped.
      if (!jobTaskListPush(job, task)) {
        // The cells of the items left stay cleared (mask 0): no list takes them.
        indexedPoolRelease(ctx->tasks, task);
        break;
      }
      ++stats.tasks;
    }
  }
  // Without a task no completion runs, so the job's end is here.
  if (job->submitted == 0) giveBack(ctx);
}

// A worker: the task's items into its cells.
void primRun(void* data) {
  // Tasks cover disjoint ranges of the reservation and only read the context, so workers write
  // their cells without a lock.
  const PrimTask* task = static_cast<const PrimTask*>(data);
  const PrimContext* ctx = task->context;
  for (int32_t j = 0; j < task->count; ++j) {
    const PrimItem& item = ctx->items[ctx->collected[task->first + j]];
    SpriteVertex* vertices = task->vertices + PRIM_ITEM_VERTICES * j;
    uint32_t* indices = task->indices + PRIM_ITEM_INDICES * j;
    float depth = 0.0f;
    primItemGeometry(ctx->kind, item, ctx->cameraPosition, vertices, indices, &depth);
    const uint32_t base = task->firstVertex + static_cast<uint32_t>(PRIM_ITEM_VERTICES * j);
    // Geometry indices are local, 0 to 7, and must be moved to the item's place in the shared
    // vertex buffer. With firstVertex 80 and j = 1 the base is 88, so local index 7 becomes 95.
    for (int32_t i = 0; i < PRIM_ITEM_INDICES; ++i) indices[i] += base;
    task->masks[j] = item.mask;
    task->indexRanges[j] = SpriteIndexRange{task->firstIndex + static_cast<uint32_t>(PRIM_ITEM_INDICES * j),
                                            static_cast<uint32_t>(PRIM_ITEM_INDICES)};
    task->depths[j] = depth;
    task->bindings[j] = item.binding;
    task->clipIds[j] = 0;
  }
}

// The waiting thread, under the job lock, once every task completed.
void primFinish(void* data) { giveBack(static_cast<PrimContext*>(data)); }

} // namespace

// [SECTION] Interface

int32_t primSplitPerTask(int32_t items, int32_t workers) {
  // Gives the share per task, at least 1 for a positive count. 5 items with 8 workers stay
  // together as one task. 100 items with 64 workers would get 1 each, but the record limit raises
  // that to 4, making 25 tasks.
  if (items <= 0) return 0;
  const int32_t w = std::max(workers, 2);
  const int32_t part = items < w ? items : items / w;
  const int32_t records = (items + PRIM_TASKS_PER_CONTEXT - 1) / PRIM_TASKS_PER_CONTEXT;
  return std::max(part, records);
}

int32_t beamContextPoolInit() { return linkPool(PRIM_KIND_BEAM); }
int32_t billboardContextPoolInit() { return linkPool(PRIM_KIND_BILLBOARD); }
int32_t shapeContextPoolInit() { return linkPool(PRIM_KIND_SHAPE); }

int32_t primBatchesInit() {
  (void)g_linked;
  // The pools are linked before the job types are registered, so a job can never start on unlinked
  // contexts.
  beamContextPoolInit();
  billboardContextPoolInit();
  shapeContextPoolInit();
  g_skipped = 0;
  const JobType row{primSplit, primRun, primFinish};
  int32_t ok = 1;
  // Every kind is registered even after one is refused; a single 0 makes the result 0.
  for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) ok &= jobRegisterType(kind, row);
  return ok;
}

void primBatchesShutdown() {
  // Relinking marks every context free regardless of use, so all batch jobs must have been waited
  // for by now.
  beamContextPoolInit();
  billboardContextPoolInit();
  shapeContextPoolInit();
}

void primBatchesBuild(uint32_t mask, const float* cameraPosition) {
  const float* camera = cameraPosition ? cameraPosition : kZero;
  static constexpr int32_t kOrder[PRIM_KINDS] = {PRIM_KIND_BILLBOARD, PRIM_KIND_SHAPE, PRIM_KIND_BEAM};
  // Entries stay null for skipped kinds, and the wait loop passes over them.
  Job* jobs[PRIM_KINDS] = {};
  for (int32_t k = 0; k < PRIM_KINDS; ++k) {
    const int32_t kind = kOrder[k];
    PrimContext* ctx = primContextTake(kind);
    if (!ctx) {
      ++g_skipped;
      continue;
    }
    ctx->mask = mask;
    // The camera is copied into the context because the workers read it after this loop has moved
    // on.
    for (int i = 0; i < 4; ++i) ctx->cameraPosition[i] = camera[i];
    // The split runs inside this call, and a job that submits no task has already given its
    // context back by the time it returns. After success ctx must therefore not be touched; only
    // on failure is it released here.
    if (!jobCreate(kind, ctx, &jobs[k])) {
      jobs[k] = nullptr;
      primContextRelease(ctx);
      ++g_skipped;
    }
  }
  // All the jobs are started before the first wait, so the kinds can overlap on the workers.
  // Returning without waiting would let tasks still write into the sprite batch and read the item
  // tables.
  for (Job* job : jobs) {
    if (job) jobWait(job);
  }
}

void primBatchesResetCounts(int32_t bufferIndex) {
  if (bufferIndex < 0 || bufferIndex > 1) return;
  // Only the counts change; old items stay in memory until overwritten, and the split never looks
  // past the count.
  for (auto& kind : g_tables) kind[bufferIndex].count = 0;
}

// [SECTION] Test views

int32_t primBatchesTestAddItem(int32_t kind, int32_t bufferIndex, const PrimItem& item) {
  if (kind < 0 || kind >= PRIM_KINDS || bufferIndex < 0 || bufferIndex > 1 || !item.binding) return 0;
  PrimItemTable& table = g_tables[kind][bufferIndex];
  if (table.count >= PRIM_TABLE_ITEMS) return 0;
  table.items[table.count++] = item;
  return 1;
}

// The buffer index is wrapped to 0 or 1, but kind is not checked and must be 0 to PRIM_KINDS - 1.
const PrimItemTable& primItemTable(int32_t kind, int32_t bufferIndex) { return g_tables[kind][bufferIndex & 1]; }

int32_t primContextsUsed(int32_t kind) {
  ClLockScope hold(jobLock());
  return g_contexts[kind].used;
}

// Null when all the kind's contexts are in use. mask and cameraPosition may still hold an earlier
// job's values, so the caller sets them before creating a job.
PrimContext* primContextTake(int32_t kind) {
  ClLockScope hold(jobLock());
  return indexedPoolTake(g_contexts[kind]);
}

// For callers outside the job system: it takes the job lock itself, whereas primSplit and
// primFinish already run under it and call giveBack directly.
void primContextRelease(PrimContext* context) {
  if (!context) return;
  ClLockScope hold(jobLock());
  giveBack(context);
}

// Read without the lock, so call it from the render thread, where the split writes these numbers.
PrimSplitStats primLastSplit(int32_t kind) { return g_lastSplit[kind]; }

int32_t primSkippedCount() { return g_skipped; }
