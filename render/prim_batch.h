// Primitive batches: camera-facing beams, billboards and shapes, built into the sprite batch
// by jobs on the worker threads. The render thread starts one job per kind and waits for
// the three, twice per frame (masks 4 and 2).
//  - Items live per kind in two fixed tables of 100, one per double-buffer index; the
//    render thread empties the current index's tables after each frame. Nothing in the
//    game fills them yet, so every job finds nothing and reserves nothing.
//  - An item whose mask holds every bit of the job's mask becomes one sprite-batch quad of
//    8 vertices and 18 indices (a strip of three quads, or an octagon for a shape), with
//    every cell filled: the item's mask, its binding, depth = its distance from the camera
//    (far first), clip id 0. Positions are world units, for a pass with camera matrices.
//  - The split reserves all of a job's quads at once and hands out tasks of at most the
//    per-task count (primSplitPerTask); a context has 32 task records, so no job has more.
//  - A kind is skipped for the call when its 4 contexts are all in use or its job cannot
//    be made (the context goes back); a refused reservation builds nothing.
//  - Job types 0 beams, 1 billboards, 2 shapes. Completion and finish run on the thread
//    that waits (the render thread); contexts are taken and given back under the job lock.
//
// Life cycle: primBatchesInit (graphics start-up, after the job system) -> per frame
// primBatchesBuild(4, ...), primBatchesBuild(2, ...), then primBatchesResetCounts of the
// current index -> primBatchesShutdown (shut-down: the pools emptied).
#pragma once

#include <cstdint>

struct DrawBinding;

constexpr int32_t PRIM_KIND_BEAM = 0; // also the job types
constexpr int32_t PRIM_KIND_BILLBOARD = 1;
constexpr int32_t PRIM_KIND_SHAPE = 2;
constexpr int32_t PRIM_KINDS = 3;
constexpr int32_t PRIM_TABLE_ITEMS = 100;
constexpr int32_t PRIM_CONTEXTS_PER_KIND = 4;
constexpr int32_t PRIM_TASKS_PER_CONTEXT = 32;
constexpr int32_t PRIM_ITEM_VERTICES = 8;
constexpr int32_t PRIM_ITEM_INDICES = 18;

// What one primitive needs.
//  - Beam: a ribbon `size` wide from `start` to `end`, turned about its length to face the
//    camera.
//  - Billboard: a square of half-size `size` centred on `start`, facing the camera.
//  - Shape: a regular octagon of radius `size` centred on `start`, facing the camera.
struct PrimItem {
  uint32_t mask;        // pass bits
  DrawBinding* binding; // never null in a table
  uint32_t colour;      // 0xAARRGGBB
  float start[3];
  float end[3];         // beams only
  float size;
};

// The three context pools linked and job types 0-2 registered. Returns 1, or 0 when the
// job system refused a type (then no batch job runs).
int32_t primBatchesInit();
// Each links its kind's pool of 4 contexts (every context free). Return 1.
int32_t beamContextPoolInit();
int32_t billboardContextPoolInit();
int32_t shapeContextPoolInit();
// Shut-down: the context pools emptied.
void primBatchesShutdown();

// Render thread, with the sprite batch mapped: for billboards, shapes and beams in that
// order a job over the current index's items whose mask holds every bit of `mask`, then
// a wait for the three in the same order. cameraPosition: 4 f32 (the game camera's world
// position); null counts as the zero vector.
void primBatchesBuild(uint32_t mask, const float* cameraPosition);
// Render thread, after the frame: the item counts of `bufferIndex` (0 or 1) set to 0.
void primBatchesResetCounts(int32_t bufferIndex);

// The items one task takes when a job builds `items` items with `workers` workers: all of
// them below max(workers, 2), else items / workers; never less than ceil(items / 32), so
// the 32 task records are enough.
int32_t primSplitPerTask(int32_t items, int32_t workers);
