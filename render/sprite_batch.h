// The sprite batch: every 2D quad of a frame, in a ring of three vertex and index buffer
// pairs, sorted by the render thread into nine lists of draw commands (one per pass bit).
//
// A producer reserves room for some quads, writes their vertices and indices into the slice,
// and fills, for each quad, its five cells: mask (the pass bits), index range, depth (the
// sort key), draw binding and clip id. Indices are absolute vertex numbers (the slice's
// first vertex + the local number).
//
// Frame: spriteBatchBeginFrame (main thread: maps the next pair, counters 0) ->
// spriteBatchReserve (any thread, under the batch lock) -> spriteBatchBuildList for the nine
// lists (render thread, SPRITE_BATCH_BUILD_ORDER) -> spriteBatchEndFrame (render thread:
// unmaps, uploading) -> spriteBatchDrawList inside each pass. The lists stay drawable until
// the next begin frame, which the main thread reaches only after the render thread is done.
//
// A list's quads are sorted by depth descending, then binding address, then quad number
// (so every frame is repeatable); runs of one binding become one indexed draw.
//
// Limits: the last usable totals of a frame are 29,999 vertices, 119,999 indices and 9,999
// quads; a reservation that would reach any limit, a negative one, or one before begin
// frame gets the all-zero slice (producers test the vertex pointer). A quad is left out of a
// list (counted, one debug line per frame) when it has no binding, an index range outside
// what was reserved, an index at or past 30,000, or when its indices no longer fit in the
// frame's 120,000 copied indices (a quad in several lists is copied once per list). Commands
// of a shader that does not work are skipped at draw time.
#pragma once

#include <cstdint>

struct DrawBinding;

constexpr int32_t SPRITE_BATCH_VERTICES = 30000;
constexpr int32_t SPRITE_BATCH_INDICES = 120000;
constexpr int32_t SPRITE_BATCH_QUADS = 10000;
constexpr int32_t SPRITE_BATCH_LISTS = 9;
constexpr int32_t SPRITE_BATCH_RING = 3;

// Pass bits. 2, 4 and 1024 are built into lists 0, 1 and 7 and never drawn.
constexpr uint32_t SPRITE_PASS_UNDRAWN_2 = 0x2;
constexpr uint32_t SPRITE_PASS_UNDRAWN_4 = 0x4;
constexpr uint32_t SPRITE_PASS_SHADOW = 0x20;       // list 4: shadow target, 398 x 224
constexpr uint32_t SPRITE_PASS_FADE = 0x40;         // list 2: wide stage, after list 3
constexpr uint32_t SPRITE_PASS_WIDE_STAGE = 0x80;   // list 3: wide stage target, 398 x 224
constexpr uint32_t SPRITE_PASS_STAGE = 0x100;       // list 5: stage target, 320 x 224
constexpr uint32_t SPRITE_PASS_FULL_BEFORE = 0x200; // list 6: 1920 x 1080, before the stage picture
constexpr uint32_t SPRITE_PASS_UNDRAWN_1024 = 0x400;
constexpr uint32_t SPRITE_PASS_FULL_AFTER = 0x800;  // list 8: 1920 x 1080, after the 4:3 picture

struct SpriteBatchListBuild {
  int32_t list;
  uint32_t mask;
};
// The render thread's build order.
inline constexpr SpriteBatchListBuild SPRITE_BATCH_BUILD_ORDER[SPRITE_BATCH_LISTS] = {
    {0, SPRITE_PASS_UNDRAWN_2},    {1, SPRITE_PASS_UNDRAWN_4},  {7, SPRITE_PASS_UNDRAWN_1024},
    {5, SPRITE_PASS_STAGE},        {3, SPRITE_PASS_WIDE_STAGE}, {4, SPRITE_PASS_SHADOW},
    {2, SPRITE_PASS_FADE},         {6, SPRITE_PASS_FULL_BEFORE}, {8, SPRITE_PASS_FULL_AFTER},
};

// The vertex of every list (36 bytes). colour: bytes red, green, blue, alpha in memory
// order (0xAARRGGBB with red and blue exchanged); the normal is ignored by the 2D shaders;
// x, y, z in the units of the pass's projection.
struct SpriteVertex {
  float u, v;
  uint32_t colour;
  float nx, ny, nz;
  float x, y, z;
};
static_assert(sizeof(SpriteVertex) == 36, "the vertex keeps its 36 bytes");

struct SpriteIndexRange {
  uint32_t first; // staging position of the quad's first index
  uint32_t count;
};

// What a reservation gives; all zero when refused.
struct SpriteBatchSlice {
  SpriteVertex* vertices; // first reserved vertex in the mapped vertex buffer
  uint32_t* indices;      // first reserved index in the index staging
  uint32_t firstIndex;    // staging position of indices[0]
  uint32_t firstVertex;   // vertex number of vertices[0]
  // The first reserved cell of each per-quad array (cleared: mask 0, no binding).
  uint32_t* masks;
  SpriteIndexRange* indexRanges;
  float* depths;
  DrawBinding** bindings;
  int32_t* clipIds;
};

// Graphics start-up: the batch lock, the six buffers, the ring at 0. 1, or 0 without a
// device or when a buffer or the lock cannot be had (nothing is left behind).
int32_t spriteBatchCreate();
// Shutdown: clears the created flag, returns the lock, releases the buffers.
void spriteBatchRelease();
int32_t spriteBatchCreated();
// 1 while a buffer pair is mapped (between begin and end frame).
int32_t spriteBatchMapped();

// Room for quads quads, vertices vertices and indices indices. Any thread.
SpriteBatchSlice spriteBatchReserve(int32_t quads, int32_t vertices, int32_t indices);

// Main thread, at the start of every game-mode tick: the next pair of the ring mapped with
// write-discard, every counter and list emptied. A frame still mapped is ended first.
void spriteBatchBeginFrame();
// Render thread: list `list` (0-8) from the quads whose mask holds every bit of mask.
void spriteBatchBuildList(int32_t list, uint32_t mask);
// Render thread, after the builds (also at a skipped frame): unmaps the pair, uploading it.
void spriteBatchEndFrame();
// Render thread, inside a pass with its target and matrices set: each command's layout,
// buffers, constants, matrices and binding, then its indexed draw. Afterwards the shader is
// unbound and the binding cache cleared.
void spriteBatchDrawList(int32_t list);
