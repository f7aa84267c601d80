// Primitive batches with the workers up, on the null device behind the recording one (the
// thread-sanitizer pass runs this binary): empty frames, the split into tasks, every cell
// written once, the lists that take them, skipped kinds, the two table indices, and the
// camera-facing geometry.
// Cases still wanted: a jobCreate that fails (needs a refusing heap).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/jobs_internal.h"
#include "render/render_thread.h"
#include "render/prim_batch.h"
#include "render/prim_batch_internal.h"
#include "tests/render/sprite_batch_fixture.h"

using namespace spritetest;

namespace {

// A small vector for the checks, so that expected distances and angles are computed apart from the
// code under test.
struct P3 {
  float x, y, z;
};
P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float len(P3 a) { return std::sqrt(dot(a, a)); }
P3 pos(const SpriteVertex& v) { return {v.x, v.y, v.z}; }
P3 p3(const float* f) { return {f[0], f[1], f[2]}; }

// Fixture with a registered shader binding but no running jobs: a test calls startJobs first,
// because the worker count differs from test to test.
class PrimBatches : public SpriteBatchTest {
protected:
  PrimBatches() : SpriteBatchTest(false) {}

  void startJobs(int32_t workers) {
    // The override is set before jobSystemInit, so that the job system starts with this count.
    workersSetCountOverride(workers);
    ASSERT_EQ(jobSystemInit(), 1);
    ASSERT_EQ(primBatchesInit(), 1);
    renderSetDoubleBufferIndex(0);
    // Both table indices are emptied, so a test starts without items whichever index it fills.
    primBatchesResetCounts(0);
    primBatchesResetCounts(1);
  }
  void SetUp() override {
    SpriteBatchTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the check is needed to stop
    // here too.
    if (HasFatalFailure()) return;
    // Registered (not working on the null device): the batch needs only its binding.
    ASSERT_NE(shaderCreateNamed("prog_color", "sh_blend_color", nullptr), nullptr);
    binding = drawBindingGet(shaderFind("sh_blend_color"));
    ASSERT_NE(binding, nullptr);
  }
  void TearDown() override {
    // Takes things down in the reverse order of startJobs: the batches before the job system they
    // run on, then the override, then the base fixture.
    primBatchesResetCounts(0);
    primBatchesResetCounts(1);
    primBatchesShutdown();
    jobSystemShutdown();
    workersSetCountOverride(0);
    SpriteBatchTest::TearDown();
  }

  // Item i: colour 0xFF000000 | (i + 1) << 8 | kind, so every vertex names its item.
  PrimItem item(int32_t kind, int32_t i, uint32_t mask) const {
    PrimItem it{};
    it.mask = mask;
    it.binding = binding;
    // Item 4 of kind 1 gets 0xFF000501. The number i + 1 must fit in the green byte, so i may not
    // exceed 254; a larger one would spill into red and be read back as a wrong kind.
    it.colour = 0xFF000000u | static_cast<uint32_t>(i + 1) << 8 | static_cast<uint32_t>(kind);
    const float f = static_cast<float>(i);
    // Items get different places, with z at -20 or less while the camera is at z = 30, so the
    // distance is at least 50 and no item is degenerate.
    it.start[0] = 3.0f * f - 50.0f, it.start[1] = 0.5f * f, it.start[2] = -20.0f - f;
    it.end[0] = it.start[0] + 4.0f, it.end[1] = it.start[1] + 1.0f, it.end[2] = it.start[2];
    it.size = 1.0f + 0.01f * f;
    return it;
  }
  // The item a sprite-batch vertex colour names (red and blue exchanged back).
  static int32_t itemOf(uint32_t stored, int32_t* kind) {
    *kind = static_cast<int32_t>(stored >> 16 & 0xFF);
    return static_cast<int32_t>(stored >> 8 & 0xFF) - 1;
  }

  DrawBinding* binding = nullptr;
  // The fourth float is unused by p3, which reads three.
  const float camera[4] = {5.0f, 2.0f, 30.0f, 0.0f};
};

// Repeats empty frames with both masks, so that a context or job kept by a single frame would show
// up in the counts.
TEST_F(PrimBatches, AThousandEmptyFramesReserveNothingAndKeepEveryContext) {
  startJobs(4);
  for (int frame = 0; frame < 1000; ++frame) {
    spriteBatchBeginFrame();
    primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
    primBatchesBuild(SPRITE_PASS_UNDRAWN_2, camera);
    const SpriteBatch& b = spriteBatchState();
    ASSERT_EQ(b.quads, 0) << "frame " << frame;
    ASSERT_EQ(b.vertices, 0);
    ASSERT_EQ(b.indices, 0);
    // Checked inside the loop, so that a context that is not given back is reported in the frame
    // where it happens.
    for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) ASSERT_EQ(primContextsUsed(kind), 0) << "kind " << kind;
    buildAll();
    spriteBatchEndFrame();
    // The hand-over flips the index; the next frame's tables start empty.
    renderSetDoubleBufferIndex(1 - renderDoubleBufferIndex());
    primBatchesResetCounts(renderDoubleBufferIndex());
  }
  EXPECT_EQ(jobListCount(), 0) << "every job was waited for";
  EXPECT_EQ(primSkippedCount(), 0);
}

struct SplitRow {
  const char* name;
  int32_t kind;
  int32_t items;
  int32_t workers;
  // Written out by hand and not computed, so it checks primSplitPerTask against fixed numbers.
  int32_t perTask; // expected items per task
};

// Joins the fixture with the row parameter, so each row runs with its own SetUp and worker count.
class PrimSplit : public PrimBatches, public ::testing::WithParamInterface<SplitRow> {};

TEST_P(PrimSplit, ReservesEightVerticesAndEighteenIndicesPerItemAndWritesEachOnce) {
  const SplitRow& row = GetParam();
  startJobs(row.workers);
  ASSERT_EQ(workersCount(), row.workers);
  // Mask 0x6 carries bits 4 and 2, while the build below asks for bit 4 alone, so an item must be
  // taken when one of its bits matches.
  for (int32_t i = 0; i < row.items; ++i) ASSERT_EQ(primBatchesTestAddItem(row.kind, 0, item(row.kind, i, 0x6)), 1);
  // Items without bit 4 and items of the other index are not built.
  ASSERT_EQ(primBatchesTestAddItem(row.kind, 1, item(row.kind, 200, 0x6)), 1);
  spriteBatchBeginFrame();
  // A reservation ahead of the job's, so its slice does not start at 0.
  const SpriteBatchSlice before = quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0.0f, binding);
  ASSERT_NE(before.vertices, nullptr);
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);

  const int32_t b = row.items;
  const SpriteBatch& batch = spriteBatchState();
  EXPECT_EQ(batch.quads, 1 + b);
  EXPECT_EQ(batch.vertices, 4 + 8 * b);
  EXPECT_EQ(batch.indices, 6 + 18 * b);
  const PrimSplitStats stats = primLastSplit(row.kind);
  EXPECT_EQ(stats.items, b);
  EXPECT_EQ(stats.perTask, row.perTask);
  // Rounded up, as the last task may be short: 37 items at 9 per task make 5 tasks, the last with
  // one item.
  EXPECT_EQ(stats.tasks, (b + row.perTask - 1) / row.perTask);
  EXPECT_LE(stats.tasks, PRIM_TASKS_PER_CONTEXT);
  // The count is back to zero when primBatchesBuild returns, so the vertices can be read below
  // without a further wait.
  EXPECT_EQ(primContextsUsed(row.kind), 0) << "given back by the finish";

  std::map<int32_t, int32_t> seen;
  for (int32_t q = 1; q <= b; ++q) {
    const uint32_t firstVertex = 4 + 8 * static_cast<uint32_t>(q - 1);
    const uint32_t firstIndex = 6 + 18 * static_cast<uint32_t>(q - 1);
    int32_t kind = -1;
    // The item is identified by its colour and not by its quad number, so the check does not
    // depend on the order in which items land in the slice.
    const int32_t i = itemOf(batch.mappedVertices[firstVertex].colour, &kind);
    ASSERT_EQ(kind, row.kind) << "quad " << q;
    ASSERT_GE(i, 0);
    ASSERT_LT(i, b);
    ++seen[i];
    // All eight vertices must name the same item; two tasks writing to one place would mix the
    // colours.
    for (uint32_t v = 0; v < 8; ++v) ASSERT_EQ(batch.mappedVertices[firstVertex + v].colour, batch.mappedVertices[firstVertex].colour);
    EXPECT_EQ(batch.masks[q], 0x6u);
    EXPECT_EQ(batch.bindings[q], binding);
    EXPECT_EQ(batch.clipIds[q], 0);
    EXPECT_EQ(batch.indexRanges[q].first, firstIndex);
    EXPECT_EQ(batch.indexRanges[q].count, 18u);
    for (uint32_t k = 0; k < 18; ++k) {
      // Indices count from the start of the whole batch, not of the item: those of quad 3 must lie
      // in 20-27.
      const uint32_t index = batch.staging[firstIndex + k];
      ASSERT_GE(index, firstVertex);
      ASSERT_LT(index, firstVertex + 8) << "quad " << q << " index " << k;
    }
    // Depth: the item's distance from the camera (its middle for a beam).
    const PrimItem it = item(row.kind, i, 0x6);
    P3 centre = p3(it.start);
    // A beam is measured from the middle of its two ends; the other kinds use their start point.
    if (row.kind == PRIM_KIND_BEAM) centre = {(it.start[0] + it.end[0]) / 2, (it.start[1] + it.end[1]) / 2, (it.start[2] + it.end[2]) / 2};
    EXPECT_NEAR(batch.depths[q], len(sub(centre, p3(camera))), 1e-3f);
  }
  EXPECT_EQ(static_cast<int32_t>(seen.size()), b) << "every item once";
  // Together with the size check this shows that no item is missing and none is doubled.
  for (const auto& [i, n] : seen) EXPECT_EQ(n, 1) << "item " << i;

  // The never-drawn list of bit 4 takes them all (one binding: one command), the stage
  // list only the quad before.
  buildAll();
  // The indices are summed over the commands, so the check holds however many commands the list
  // has.
  uint32_t listIndices = 0;
  for (int32_t c = 0; c < list(1).count; ++c) listIndices += list(1).commands[c].indexCount;
  EXPECT_EQ(listIndices, 18u * static_cast<uint32_t>(b));
  EXPECT_EQ(list(0).count, 1) << "mask 6 also holds bit 2";
  ASSERT_EQ(list(5).count, 1);
  EXPECT_EQ(list(5).commands[0].indexCount, 6u);
  EXPECT_EQ(spriteBatchState().dropped.noBinding, 0);
  spriteBatchEndFrame();
}

// perTask: all below max(workers, 2); else items / workers, at least ceil(items / 32).
INSTANTIATE_TEST_SUITE_P(
    Rows, PrimSplit,
    ::testing::Values(SplitRow{"billboards_5_on_4", PRIM_KIND_BILLBOARD, 5, 4, 1},
                      SplitRow{"shapes_37_on_4", PRIM_KIND_SHAPE, 37, 4, 9},
                      SplitRow{"beams_100_on_4", PRIM_KIND_BEAM, 100, 4, 25},
                      SplitRow{"billboards_5_on_1", PRIM_KIND_BILLBOARD, 5, 1, 2},
                      SplitRow{"beams_37_on_40", PRIM_KIND_BEAM, 37, 40, 37},
                      SplitRow{"shapes_100_on_40", PRIM_KIND_SHAPE, 100, 40, 4},
                      SplitRow{"billboards_100_on_99", PRIM_KIND_BILLBOARD, 100, 99, 4}),
    [](const ::testing::TestParamInfo<SplitRow>& row) { return row.param.name; });

// Tests the rule alone, without jobs or a device, including counts at the edges where it changes.
TEST(PrimSplitRule, PerTaskCountsKeepWithinTheTaskRecords) {
  // A single worker counts as two, so 100 items give 50 per task. With 8 workers, 7 items stay in
  // one task while 8 items make eight. For 33 items on 33 workers the quotient is 1, but ceil(33 /
  // 32) raises it to 2; for 99 on 34 it goes from 2 to 4.
  struct Row {
    int32_t items, workers, perTask;
  } const rows[] = {{0, 8, 0}, {1, 8, 1}, {7, 8, 7}, {8, 8, 1}, {64, 8, 8}, {100, 1, 50}, {1, 1, 1},
                    {33, 33, 2}, {99, 34, 4}, {100, 100, 4}, {100, 101, 100}};
  for (const Row& r : rows) {
    const int32_t per = primSplitPerTask(r.items, r.workers);
    EXPECT_EQ(per, r.perTask) << r.items << " items, " << r.workers << " workers";
    // No items give 0 per task, so the division is left out for that row.
    if (r.items > 0) {
      EXPECT_LE((r.items + per - 1) / per, PRIM_TASKS_PER_CONTEXT);
    }
  }
}

// Builds twice in one frame with different masks and checks which items each call takes, the order
// of the kinds and the lists that result.
TEST_F(PrimBatches, EachMaskTakesItsItemsAndAllThreeKindsBuild) {
  startJobs(6);
  // Per kind: 10 items with bit 4, 20 with bit 2, 5 with both.
  int32_t n = 0;
  for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) {
    for (int32_t i = 0; i < 35; ++i) {
      const uint32_t mask = i < 10 ? 0x4u : i < 30 ? 0x2u : 0x6u;
      // The number n runs on over the kinds, up to 104, so no two items share a colour and i + 1
      // still fits in its byte.
      ASSERT_EQ(primBatchesTestAddItem(kind, 0, item(kind, n++, mask)), 1);
    }
  }
  spriteBatchBeginFrame();
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
  // Each kind gives the 10 items with bit 4 and the 5 with both bits.
  EXPECT_EQ(spriteBatchState().quads, 3 * 15);
  for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) EXPECT_EQ(primLastSplit(kind).items, 15);
  primBatchesBuild(SPRITE_PASS_UNDRAWN_2, camera);
  // The second call adds to the same frame: 20 + 5 items per kind, so 75 quads after the first 45.
  EXPECT_EQ(spriteBatchState().quads, 3 * 15 + 3 * 25);
  // The first call reserved billboards, shapes, beams in that order.
  int32_t kind = -1;
  itemOf(spriteBatchState().mappedVertices[0].colour, &kind);
  EXPECT_EQ(kind, PRIM_KIND_BILLBOARD);
  // Each kind fills 15 items of 8 vertices, so the shapes start at vertex 120 and the beams at
  // 240.
  itemOf(spriteBatchState().mappedVertices[8 * 15].colour, &kind);
  EXPECT_EQ(kind, PRIM_KIND_SHAPE);
  itemOf(spriteBatchState().mappedVertices[8 * 30].colour, &kind);
  EXPECT_EQ(kind, PRIM_KIND_BEAM);
  buildAll();
  uint32_t total[2] = {0, 0};
  for (int32_t l = 0; l < 2; ++l)
    for (int32_t c = 0; c < list(l).count; ++c) total[l] += list(l).commands[c].indexCount;
  // The 5 items per kind with both bits are built by both calls, and each copy carries
  // both bits: list 1 (bit 4) holds 15 + 5 per kind, list 0 (bit 2) 25 + 5.
  EXPECT_EQ(total[1], 18u * 60u);
  EXPECT_EQ(total[0], 18u * 90u);
  spriteBatchEndFrame();
}

// Takes the billboards' contexts away, builds, gives them back and builds again, to show that the
// lack affects one kind and one call.
TEST_F(PrimBatches, AKindWithoutAFreeContextIsSkippedAndTheOthersBuild) {
  startJobs(3);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BILLBOARD, 0, item(PRIM_KIND_BILLBOARD, i, 0x4)), 1);
    ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 0, item(PRIM_KIND_SHAPE, i, 0x4)), 1);
  }
  PrimContext* held[PRIM_CONTEXTS_PER_KIND];
  // The assignment sits inside the check, so `held` is filled while each take is verified.
  for (PrimContext*& c : held) ASSERT_NE(c = primContextTake(PRIM_KIND_BILLBOARD), nullptr);
  EXPECT_EQ(primContextTake(PRIM_KIND_BILLBOARD), nullptr);
  spriteBatchBeginFrame();
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
  // The skip is counted once for the kind, not once for each of its 4 items.
  EXPECT_EQ(primSkippedCount(), 1);
  EXPECT_EQ(spriteBatchState().quads, 4) << "the shapes only";
  int32_t kind = -1;
  itemOf(spriteBatchState().mappedVertices[0].colour, &kind);
  EXPECT_EQ(kind, PRIM_KIND_SHAPE);
  // What primContextTake hands out must be released by the caller; the build below needs a free
  // context again.
  for (PrimContext* c : held) primContextRelease(c);
  EXPECT_EQ(primContextsUsed(PRIM_KIND_BILLBOARD), 0);
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
  // The items stay in their tables after a build, so the second call adds 4 billboards and 4
  // shapes to the 4 quads already there.
  EXPECT_EQ(spriteBatchState().quads, 12) << "billboards again, and the shapes once more";
  spriteBatchEndFrame();
}

// Refuses the reservation in two ways and checks both times that the context taken for the build
// is released.
TEST_F(PrimBatches, ARefusedReservationBuildsNothingAndGivesTheContextBack) {
  startJobs(2);
  for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BEAM, 0, item(PRIM_KIND_BEAM, i, 0x4)), 1);
  // Not mapped: every reservation is refused.
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
  // The items are counted before the reservation is tried, so the statistics show 10 items but
  // nothing reserved and no tasks.
  EXPECT_EQ(primLastSplit(PRIM_KIND_BEAM).items, 10);
  EXPECT_EQ(primLastSplit(PRIM_KIND_BEAM).reserved, 0);
  EXPECT_EQ(primLastSplit(PRIM_KIND_BEAM).tasks, 0);
  EXPECT_EQ(primContextsUsed(PRIM_KIND_BEAM), 0);
  // Mapped, but almost full: the 80 vertices no longer fit.
  spriteBatchBeginFrame();
  // Leaves 80 vertices, exactly what ten beams of 8 need. The test expects a refusal even then, so
  // it also fixes the behaviour at this limit.
  ASSERT_NE(spriteBatchReserve(1, SPRITE_BATCH_VERTICES - 80, 6).vertices, nullptr);
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
  EXPECT_EQ(spriteBatchState().quads, 1);
  EXPECT_EQ(primContextsUsed(PRIM_KIND_BEAM), 0);
  spriteBatchEndFrame();
}

TEST_F(PrimBatches, TheTablesOfTheCurrentIndexAreBuiltAndResetAlone) {
  startJobs(2);
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 0, item(PRIM_KIND_SHAPE, 0, 0x2)), 1);
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 1, item(PRIM_KIND_SHAPE, 1, 0x2)), 1);
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 1, item(PRIM_KIND_SHAPE, 2, 0x2)), 1);
  // An index outside 0-1, a kind outside 0-2 and an item without a binding are refused with 0 and
  // leave the tables unchanged, as the counts below confirm.
  EXPECT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 2, item(PRIM_KIND_SHAPE, 3, 0x2)), 0);
  EXPECT_EQ(primBatchesTestAddItem(3, 0, item(PRIM_KIND_SHAPE, 3, 0x2)), 0);
  PrimItem unbound = item(PRIM_KIND_SHAPE, 3, 0x2);
  unbound.binding = nullptr;
  EXPECT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 0, unbound), 0);

  spriteBatchBeginFrame();
  // Index 1 holds two shapes and index 0 one, so the quad count tells which table was built.
  renderSetDoubleBufferIndex(1);
  primBatchesBuild(SPRITE_PASS_UNDRAWN_2, camera);
  EXPECT_EQ(spriteBatchState().quads, 2);
  primBatchesResetCounts(renderDoubleBufferIndex());
  EXPECT_EQ(primItemTable(PRIM_KIND_SHAPE, 1).count, 0);
  EXPECT_EQ(primItemTable(PRIM_KIND_SHAPE, 0).count, 1) << "the other index keeps its items";
  spriteBatchEndFrame();

  // The beams have a table of their own, so the shapes added before do not use up its places.
  for (int32_t i = 0; i < PRIM_TABLE_ITEMS; ++i) ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BEAM, 1, item(PRIM_KIND_BEAM, i, 0x2)), 1);
  EXPECT_EQ(primBatchesTestAddItem(PRIM_KIND_BEAM, 1, item(PRIM_KIND_BEAM, 0, 0x2)), 0) << "101st";
}

// [SECTION] Geometry

TEST(PrimGeometry, EveryKindFacesTheCamera) {
  // A fixed seed, so that a failing round can be repeated.
  std::mt19937 rng(61);
  std::uniform_real_distribution<float> u(-40.0f, 40.0f);
  for (int round = 0; round < 200; ++round) {
    PrimItem it{};
    // Sizes run from 0.5 to 4.5, so an item never shrinks to a point.
    it.size = 0.5f + std::fabs(u(rng)) * 0.1f;
    for (int a = 0; a < 3; ++a) it.start[a] = u(rng), it.end[a] = u(rng);
    it.colour = 0x80112233u;
    const float cam[4] = {u(rng), u(rng), u(rng), 0};
    SpriteVertex v[PRIM_ITEM_VERTICES];
    uint32_t idx[PRIM_ITEM_INDICES];
    float depth = 0;
    const P3 c = p3(it.start), eye = p3(cam);
    const P3 view = sub(c, eye);

    primItemGeometry(PRIM_KIND_BILLBOARD, it, cam, v, idx, &depth);
    EXPECT_NEAR(depth, len(view), 1e-3f);
    for (const SpriteVertex& s : v) {
      // Divided by the length of the view, the dot product is the vertex's distance from the plane
      // in world units, which makes the tolerance a length.
      EXPECT_NEAR(dot(sub(pos(s), c), view) / len(view), 0.0f, 1e-3f) << "in the plane across the line of sight";
      EXPECT_EQ(s.colour, 0x80332211u) << "red and blue exchanged";
    }
    // The corners are a square of side 2 x size.
    EXPECT_NEAR(len(sub(pos(v[0]), pos(v[1]))), 2 * it.size, 1e-3f);
    EXPECT_NEAR(len(sub(pos(v[0]), pos(v[6]))), 2 * it.size, 1e-3f);
    EXPECT_NEAR(dot(sub(pos(v[1]), pos(v[0])), sub(pos(v[6]), pos(v[0]))), 0.0f, 1e-3f);

    primItemGeometry(PRIM_KIND_SHAPE, it, cam, v, idx, &depth);
    for (const SpriteVertex& s : v) {
      EXPECT_NEAR(dot(sub(pos(s), c), view) / len(view), 0.0f, 1e-3f);
      // For a shape `size` is the radius, and all eight vertices lie on the circle.
      EXPECT_NEAR(len(sub(pos(s), c)), it.size, 1e-3f) << "on the octagon's circle";
    }

    primItemGeometry(PRIM_KIND_BEAM, it, cam, v, idx, &depth);
    const P3 mid{(it.start[0] + it.end[0]) / 2, (it.start[1] + it.end[1]) / 2, (it.start[2] + it.end[2]) / 2};
    const P3 across = sub(pos(v[1]), pos(v[0]));
    // For a beam `size` is the full width, unlike the half side of a billboard.
    EXPECT_NEAR(len(across), it.size, 1e-3f) << "full width";
    EXPECT_NEAR(dot(across, sub(mid, eye)) / len(sub(mid, eye)), 0.0f, 1e-3f) << "width across the line of sight";
    // The tolerance is wider here because the product is not divided by the beam's length, which
    // can reach about 139, and rounding errors grow with it.
    EXPECT_NEAR(dot(across, sub(p3(it.end), c)), 0.0f, 1e-2f) << "width across the beam";
    EXPECT_NEAR(len(sub(pos(v[6]), pos(v[0]))), len(sub(p3(it.end), c)), 1e-3f) << "full length";
    // At this level indices count from the item's own first vertex, so they stay below 8; in the
    // batch they are offset by the item's place.
    for (uint32_t i : idx) EXPECT_LT(i, 8u);
  }
}

// Covers inputs where a direction cannot be formed by plain normalising: a camera on the item, a
// beam without length, or a view parallel to the beam.
TEST(PrimGeometry, DegenerateViewsStayFinite) {
  struct Row {
    const char* name;
    float start[3], end[3], camera[3];
  } const rows[] = {
      {"camera_at_centre", {1, 2, 3}, {4, 2, 3}, {1, 2, 3}},
      {"camera_at_beam_middle", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}},
      {"zero_length_beam", {1, 1, 1}, {1, 1, 1}, {0, 0, 9}},
      {"looking_along_the_beam", {0, 0, 0}, {0, 0, -5}, {0, 0, 5}},
      {"looking_straight_down", {0, 0, 0}, {1, 0, 0}, {0, 10, 0}},
      {"looking_straight_up", {0, 0, 0}, {0, 3, 0}, {0, -10, 0}},
  };
  for (const Row& r : rows) {
    PrimItem it{};
    it.size = 2.0f;
    std::copy(r.start, r.start + 3, it.start);
    std::copy(r.end, r.end + 3, it.end);
    const float cam[4] = {r.camera[0], r.camera[1], r.camera[2], 0};
    // Each row runs for all three kinds, although some names describe a case that matters for one:
    // the beam's middle means nothing to a billboard.
    for (int32_t kind = 0; kind < PRIM_KINDS; ++kind) {
      SpriteVertex v[PRIM_ITEM_VERTICES];
      uint32_t idx[PRIM_ITEM_INDICES];
      float depth = -1;
      primItemGeometry(kind, it, cam, v, idx, &depth);
      EXPECT_TRUE(std::isfinite(depth)) << r.name << " kind " << kind;
      // Collects the positions to count how many differ. The finite checks come before the insert,
      // because a NaN has no place in the set's ordering.
      std::set<std::tuple<float, float, float>> distinct;
      for (const SpriteVertex& s : v) {
        ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << r.name << " kind " << kind;
        ASSERT_TRUE(std::isfinite(s.nx) && std::isfinite(s.ny) && std::isfinite(s.nz)) << r.name << " kind " << kind;
        distinct.insert({s.x, s.y, s.z});
      }
      // A zero-length beam collapses to its width; everything else keeps its area.
      EXPECT_GE(distinct.size(), std::string(r.name) == "zero_length_beam" && kind == PRIM_KIND_BEAM ? 2u : 8u)
          << r.name << " kind " << kind;
    }
  }
}

} // namespace
