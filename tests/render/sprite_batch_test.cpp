// The sprite batch on llvmpipe behind the recording device: the reservation limits, the
// lists a mask reaches, merged commands, what is never drawn, the quads left out, and a
// whole frame of a few hundred quads drawn into the stage target and compared with a CPU
// picture painted in the documented order.
// Cases still wanted: a list drawn into a target of another size than its projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/render/sprite_batch_fixture.h"

using namespace spritetest;
using rendertest::debugLines;
using rendertest::Rgba;

namespace {

// Drives the sprite batch through frames and checks its state, the recorded device calls, the
// debug lines and, in two cases, the pixels. A drawn frame takes one path: begin frame maps a
// vertex and an index buffer, reservations hand out slices that the case fills, the list builds
// copy indices and form commands, end frame unmaps, and the lists are then drawn. The builds must
// come before end frame because they write into the mapped index buffer. The batch is global
// state, so set-up creates it anew for each case.
class SpriteBatchGl : public SpriteBatchTest {
protected:
  SpriteBatchGl() : SpriteBatchTest(true, true) {}
  void SetUp() override {
    SpriteBatchTest::SetUp();
    // A failed ASSERT in the base set-up only leaves that function, so its result has to be tested
    // here before shaders are created on the device.
    if (HasFatalFailure()) return;
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    // Drops the lines written during set-up, so that a case expecting exactly one line counts only
    // its own.
    debugLines().clear();
  }
  DrawBinding* colour() { return drawBindingGet(shaderFind("sh_blend_color")); }
};

// Tells a refusal from a grant. The first slice of a frame has both offsets at 0, but its vertex
// pointer is not null, so it does not count as zero.
bool zero(const SpriteBatchSlice& s) {
  const SpriteBatchSlice none{};
  return std::memcmp(&s, &none, sizeof s) == 0;
}

// One reservation that moves the counters, then the one under test. An empty first triple leaves
// the counters at 0, and the test then skips that reservation.
struct LimitRow {
  const char* name;
  int32_t before[3]; // quads, vertices, indices reserved first (must succeed)
  int32_t ask[3];
  bool granted;
};

class SpriteBatchLimits : public SpriteBatchGl, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(SpriteBatchLimits, StrictTotalsAndNoCounterMovesBackwards) {
  const LimitRow& row = GetParam();
  spriteBatchBeginFrame();
  if (row.before[0] || row.before[1] || row.before[2]) {
    ASSERT_FALSE(zero(spriteBatchReserve(row.before[0], row.before[1], row.before[2])));
  }
  const SpriteBatchSlice s = spriteBatchReserve(row.ask[0], row.ask[1], row.ask[2]);
  const SpriteBatch& b = spriteBatchState();
  if (row.granted) {
    ASSERT_TRUE(s.vertices);
    // The new slice starts where the first reservation ended. With 20,000 vertices and 6 indices
    // taken by one quad, it gets first vertex 20,000, first index 6 and the second mask cell.
    EXPECT_EQ(s.firstVertex, static_cast<uint32_t>(row.before[1]));
    EXPECT_EQ(s.firstIndex, static_cast<uint32_t>(row.before[2]));
    EXPECT_EQ(s.masks, b.masks + row.before[0]);
    EXPECT_EQ(b.quads, row.before[0] + row.ask[0]);
  } else {
    EXPECT_TRUE(zero(s)) << "the all-zero slice";
    // A refusal must leave all three counters alone, also those whose own limit was not reached:
    // in Quads10000 only the quad count is too high.
    EXPECT_EQ(b.quads, row.before[0]);
    EXPECT_EQ(b.vertices, row.before[1]);
    EXPECT_EQ(b.indices, row.before[2]);
    // A smallest request shows where the next producer would land: after 10,000 vertices were
    // refused on top of 20,000, it starts at 20,000 and not at 30,000.
    const SpriteBatchSlice next = spriteBatchReserve(1, 1, 1);
    if (next.vertices) {
      EXPECT_EQ(next.firstVertex, static_cast<uint32_t>(row.before[1])) << "the counters did not move";
    }
  }
  spriteBatchEndFrame();
}

// The totals must stay strictly below 10,000 quads, 30,000 vertices and 120,000 indices, so 20,000
// + 9,999 passes and 20,000 + 10,000 does not. The negative requests would bring a total down to 2
// or 0, which a test of the upper limit alone would let through. 20 + INT32_MAX does not fit a
// signed 32-bit sum. A request for nothing is granted and still returns a vertex pointer.
INSTANTIATE_TEST_SUITE_P(
    Render, SpriteBatchLimits,
    ::testing::Values(LimitRow{"Vertices29999", {}, {1, 29999, 6}, true}, LimitRow{"Vertices30000", {}, {1, 30000, 6}, false},
                      LimitRow{"VerticesReach29999InTwo", {1, 20000, 6}, {1, 9999, 6}, true},
                      LimitRow{"VerticesReach30000InTwo", {1, 20000, 6}, {1, 10000, 6}, false},
                      LimitRow{"Indices119999", {}, {1, 4, 119999}, true}, LimitRow{"Indices120000", {}, {1, 4, 120000}, false},
                      LimitRow{"Quads9999", {}, {9999, 4, 6}, true}, LimitRow{"Quads10000", {}, {10000, 4, 6}, false},
                      LimitRow{"NegativeQuads", {5, 20, 30}, {-3, 4, 6}, false},
                      LimitRow{"NegativeVertices", {5, 20, 30}, {1, -20, 6}, false},
                      LimitRow{"NegativeIndices", {5, 20, 30}, {1, 4, -30}, false},
                      LimitRow{"Overflowing", {5, 20, 30}, {1, INT32_MAX, 6}, false},
                      LimitRow{"Nothing", {5, 20, 30}, {0, 0, 0}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SpriteBatchGl, NothingIsReservedOutsideAFrameOrWithoutADevice) {
  EXPECT_TRUE(zero(spriteBatchReserve(1, 4, 6))) << "before begin frame";
  spriteBatchBeginFrame();
  EXPECT_EQ(spriteBatchMapped(), 1);
  renderSetDeviceReady(0);
  EXPECT_TRUE(zero(spriteBatchReserve(1, 4, 6))) << "device not ready";
  renderSetDeviceReady(1);
  // The frame stayed mapped while the device was not ready, so reservations go on without another
  // begin frame.
  EXPECT_FALSE(zero(spriteBatchReserve(1, 4, 6)));
  spriteBatchEndFrame();
  EXPECT_EQ(spriteBatchMapped(), 0);
  EXPECT_TRUE(zero(spriteBatchReserve(1, 4, 6))) << "after end frame";
  // Tear-down releases the batch once more, so this case also relies on a second release doing no
  // harm.
  spriteBatchRelease();
  EXPECT_EQ(spriteBatchCreated(), 0);
  spriteBatchBeginFrame();
  EXPECT_TRUE(zero(spriteBatchReserve(1, 4, 6))) << "released";
}

TEST_F(SpriteBatchGl, TheRingMovesEveryFrameAndEndFrameUploadsTheUsedPart) {
  const int32_t ring = spriteBatchState().ring;
  log->clear();
  spriteBatchBeginFrame();
  EXPECT_EQ(spriteBatchState().ring, (ring + 1) % 3);
  spriteBatchBeginFrame(); // the render thread skipped its end frame
  EXPECT_EQ(spriteBatchState().ring, (ring + 2) % 3);
  EXPECT_EQ(spriteBatchMapped(), 1) << "the new pair mapped after the old one was unmapped";
  // The first quad reaches one list and the second reaches two. That makes three copies of 6
  // indices, the 18 expected below, while the 8 vertices are stored once.
  ASSERT_TRUE(quad({0, 0, 4, 4}, SPRITE_PASS_STAGE, 0.0f, colour()).vertices);
  ASSERT_TRUE(quad({0, 0, 4, 4}, SPRITE_PASS_STAGE | SPRITE_PASS_FADE, 0.0f, colour()).vertices);
  buildAll();
  log->clear();
  spriteBatchEndFrame();
  ASSERT_EQ(log->calls.size(), 2u);
  // Only the used part goes up: 8 vertices of 36 bytes, 18 copied indices.
  for (const GfxCall& c : log->calls) EXPECT_EQ(c.kind, static_cast<uint32_t>(GFX_CALL_UNMAP));
  // The vertex buffer is unmapped first, then the index buffer. The byte counts are 288 and 72.
  EXPECT_EQ(log->calls[0].objects[0], spriteBatchState().vertexBuffers[spriteBatchState().ring]);
  EXPECT_EQ(log->calls[0].args[1], 8u * 36);
  EXPECT_EQ(log->calls[1].args[1], 18u * 4);
}

TEST_F(SpriteBatchGl, AFrameLeftMappedIsUnmappedByTheNextBegin) {
  spriteBatchBeginFrame();
  // Cleared after the first begin, so its own two maps are not counted. What remains is the second
  // begin: the old vertex and index buffers unmapped, the new pair mapped.
  log->clear();
  spriteBatchBeginFrame();
  size_t maps = 0, unmaps = 0;
  for (const GfxCall& c : log->calls) {
    maps += c.kind == GFX_CALL_MAP;
    unmaps += c.kind == GFX_CALL_UNMAP;
  }
  EXPECT_EQ(unmaps, 2u);
  EXPECT_EQ(maps, 2u);
  spriteBatchEndFrame();
}

TEST_F(SpriteBatchGl, AQuadReachesEveryListOfItsMask) {
  spriteBatchBeginFrame();
  ASSERT_TRUE(quad({0, 0, 4, 4}, SPRITE_PASS_STAGE | SPRITE_PASS_FULL_BEFORE, 0.0f, colour()).vertices);
  buildAll();
  spriteBatchEndFrame();
  for (int32_t l = 0; l < SPRITE_BATCH_LISTS; ++l) {
    EXPECT_EQ(list(l).count, (l == 5 || l == 6) ? 1 : 0) << "list " << l;
  }
  EXPECT_EQ(list(5).commands[0].indexCount, 6u);
  // List 5 took indices 0 to 5, so list 6 starts at 6. One cursor runs on through all the lists
  // and ends at 12.
  EXPECT_EQ(list(6).commands[0].firstIndex, 6u) << "copied once per list";
  EXPECT_EQ(spriteBatchState().indexCursor, 12);
}

TEST_F(SpriteBatchGl, EqualDepthAndBindingReservedFarApartMakeOneCommand) {
  DrawBinding* other = drawBindingGet(shaderFind("sh_add_color"));
  spriteBatchBeginFrame();
  const SpriteBatchSlice first = quad({0, 0, 2, 2}, SPRITE_PASS_STAGE, 5.0f, colour());
  // Fifty quads with depths 0 to 3 and alternating bindings lie between the two of depth 5. Only
  // sorting can bring those two together.
  for (int i = 0; i < 50; ++i) quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, static_cast<float>(i % 4), i % 2 ? other : colour());
  const SpriteBatchSlice last = quad({4, 4, 2, 2}, SPRITE_PASS_STAGE, 5.0f, colour());
  buildAll();
  ASSERT_GE(list(5).count, 1);
  const SpriteDrawCommand& c = list(5).commands[0];
  EXPECT_EQ(c.binding, colour()) << "the deepest run comes first";
  ASSERT_EQ(c.indexCount, 12u);
  // The slices point at the indices as reserved, the mapped buffer holds the sorted copies. It has
  // to be read before end frame unmaps it.
  const uint32_t* copied = spriteBatchState().mappedIndices + c.firstIndex;
  EXPECT_EQ(std::vector<uint32_t>(copied, copied + 6), std::vector<uint32_t>(first.indices, first.indices + 6));
  EXPECT_EQ(std::vector<uint32_t>(copied + 6, copied + 12), std::vector<uint32_t>(last.indices, last.indices + 6));
  spriteBatchEndFrame();
}

TEST_F(SpriteBatchGl, UndrawnMasksAndAnEmptyFrameDrawNothing) {
  bindTarget(16, 16);
  // Pushes both a projection and a view matrix, hence the two pops at the end.
  renderPushOrtho(16, 16);
  for (uint32_t mask : {0u, SPRITE_PASS_UNDRAWN_2}) {
    SCOPED_TRACE(mask);
    spriteBatchBeginFrame();
    if (mask) {
      ASSERT_TRUE(quad({0, 0, 8, 8}, mask, 0, colour()).vertices);
      ASSERT_TRUE(quad({0, 0, 8, 8}, SPRITE_PASS_UNDRAWN_4 | SPRITE_PASS_UNDRAWN_1024, 0, colour()).vertices);
    }
    buildAll();
    spriteBatchEndFrame();
    EXPECT_EQ(list(0).count, mask ? 1 : 0);
    log->clear();
    // Lists 0, 1 and 7 are passed over. With the undrawn mask, list 0 does hold a command, so a
    // draw count of 0 shows that the quads did not land in one of these six lists as well.
    for (int32_t l : {2, 3, 4, 5, 6, 8}) spriteBatchDrawList(l);
    EXPECT_EQ(log->count(GFX_CALL_DRAW_INDEXED), 0u);
  }
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
}

TEST_F(SpriteBatchGl, BadQuadsAreLeftOutAndCountedOnOneLine) {
  spriteBatchBeginFrame();
  quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0, nullptr); // no binding
  SpriteBatchSlice far = quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0, colour());
  // The first value that is too large: valid indices end at SPRITE_BATCH_VERTICES - 1.
  far.indices[4] = SPRITE_BATCH_VERTICES; // outside the vertex buffer
  SpriteBatchSlice range = quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0, colour());
  range.indexRanges[0].count = 100000; // past what was reserved
  DrawBinding foreign{};
  quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0, &foreign); // not from the pool
  ASSERT_TRUE(quad({0, 0, 1, 1}, SPRITE_PASS_STAGE, 0, colour()).vertices);
  buildAll();
  ASSERT_EQ(list(5).count, 1);
  EXPECT_EQ(list(5).commands[0].indexCount, 6u) << "only the good quad";
  debugLines().clear();
  spriteBatchEndFrame();
  ASSERT_EQ(debugLines().size(), 1u);
  // The null binding and the foreign one share the first count, the bad index and the overlong
  // range share the second.
  EXPECT_NE(debugLines()[0].find("2 without a binding, 2 with bad indices"), std::string::npos) << debugLines()[0];
  spriteBatchBeginFrame();
  spriteBatchEndFrame();
  EXPECT_EQ(debugLines().size(), 1u) << "a clean frame says nothing";
}

TEST_F(SpriteBatchGl, CopiedIndicesStayInsideTheIndexBuffer) {
  spriteBatchBeginFrame();
  // Two quads of 50,000 indices each (degenerate triangles of vertex 0) in all nine lists:
  // 120,000 copied indices hold two of them, so 16 of the 18 copies are left out.
  for (int i = 0; i < 2; ++i) {
    SpriteBatchSlice s = spriteBatchReserve(1, 4, 50000);
    ASSERT_TRUE(s.vertices);
    // Index 0 is a valid vertex, so these quads are not dropped for bad indices and only the space
    // in the index buffer decides.
    std::memset(s.indices, 0, 50000 * sizeof(uint32_t));
    s.masks[0] = 0xFFFu;
    s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 50000};
    s.depths[0] = 0;
    s.bindings[0] = colour();
  }
  buildAll();
  // Both quads fit into list 0 and merge into one command. A third copy would need 150,000
  // indices, so the cursor stays at 100,000 for the other eight lists.
  EXPECT_EQ(spriteBatchState().indexCursor, 100000);
  EXPECT_EQ(list(0).count, 1);
  EXPECT_EQ(list(0).commands[0].indexCount, 100000u);
  for (int32_t l = 1; l < SPRITE_BATCH_LISTS; ++l) EXPECT_EQ(list(l).count, 0) << l;
  debugLines().clear();
  spriteBatchEndFrame();
  ASSERT_EQ(debugLines().size(), 1u);
  EXPECT_NE(debugLines()[0].find("16 over the index buffer"), std::string::npos) << debugLines()[0];
}

TEST_F(SpriteBatchGl, AShaderThatDoesNotWorkIsSkippedAtDrawTime) {
  useScratchShaders({{"test_broken.vsh", "#version 330 core\nvoid main() { gl_Position = vec4(oops); }\n"},
                     {"test_broken.psh", "#version 330 core\nout vec4 f;\nvoid main() { f = vec4(1.0); }\n"}});
  RenderStateDesc d;
  renderStateDesc2D(&d);
  ClShader* broken = shaderCreateNamed("test_broken", "broken", &d);
  ASSERT_TRUE(broken && !broken->working);
  bindTarget(8, 8);
  clearTarget(0, 0, 0, 0);
  renderPushOrtho(8, 8);
  spriteBatchBeginFrame();
  // The greater depth puts the broken shader first, so the green quad appears only if the list
  // goes on after the skipped command.
  quad({0, 0, 8, 8}, SPRITE_PASS_STAGE, 1, drawBindingGet(broken));
  quad({0, 0, 4, 4}, SPRITE_PASS_STAGE, 0, drawBindingGet(shaderFind("sh_blend_color")), 0xFF00FF00u);
  buildAll();
  spriteBatchEndFrame();
  log->clear();
  spriteBatchDrawList(5);
  EXPECT_EQ(log->count(GFX_CALL_DRAW_INDEXED), 1u);
  EXPECT_EQ(drawBindingCurrentShader(), nullptr) << "the cache is cleared after the list";
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  const std::vector<uint8_t> out = readTarget();
  EXPECT_EQ(rendertest::pixelAt(out, 8, 1, 1), (Rgba{0, 255, 0, 255}));
  // Only the broken quad covers this pixel, so it keeps the clear colour.
  EXPECT_EQ(rendertest::pixelAt(out, 8, 6, 6), (Rgba{0, 0, 0, 0}));
}

// [SECTION] A whole frame against a CPU picture

struct FrameQuad {
  int32_t x, y, scale;
  int32_t texture;
  int32_t shader;
  float depth;
  uint32_t mask;
  DrawBinding* binding;
  // Order of reservation, the last tie-break of the reference picture.
  int32_t number;
};

TEST_F(SpriteBatchGl, AFrameOfManyQuadsEqualsTheCpuPicture) {
  constexpr uint32_t kW = 320, kH = 224;
  // Three textures (the third with alpha, drawn only by the opaque copy) and two shaders:
  // a point-sampled copy without blending, and premultiplied blending of opaque texels.
  const texturetest::Picture pictures[3] = {texturetest::pattern(4, 4, true, 1), texturetest::pattern(8, 2, true, 2),
                                            texturetest::pattern(3, 5, false, 3)};
  ClTexture frameTextures[3];
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> png = texturetest::writePng(pictures[i]);
    ASSERT_EQ(frameTextures[i].createFromMemory(png.data(), static_cast<uint32_t>(png.size()), "t", 0, 1), TEXTURE_OK);
  }
  ClShader* shaders[2] = {shaderFind("sh_copy_no_filt"), shaderFind("sh_blend_tex_premult_color_point_sample")};

  // A fixed seed gives the same quads on each run.
  std::mt19937 random(20240611u);
  std::vector<FrameQuad> quads;
  spriteBatchBeginFrame();
  const uint32_t masks[] = {SPRITE_PASS_STAGE, SPRITE_PASS_STAGE, SPRITE_PASS_STAGE,
                            SPRITE_PASS_STAGE | SPRITE_PASS_FULL_BEFORE, SPRITE_PASS_WIDE_STAGE, SPRITE_PASS_UNDRAWN_2};
  for (int32_t i = 0; i < 400; ++i) {
    FrameQuad q;
    q.texture = static_cast<int32_t>(random() % 3);
    // The texture with alpha must use the unblended copy, since the reference overwrites pixels
    // and never mixes them.
    q.shader = q.texture == 2 ? 0 : static_cast<int32_t>(random() % 2);
    q.scale = 1 + static_cast<int32_t>(random() % 3);
    // From -10 to 329, so some quads cross the left or right edge and clipping is compared too.
    q.x = static_cast<int32_t>(random() % (kW + 20)) - 10;
    q.y = static_cast<int32_t>(random() % (kH + 20)) - 10;
    q.depth = -static_cast<float>(random() % 12) * 100.0f; // few depths: many ties
    q.mask = masks[random() % 6];
    q.binding = drawBindingGetTextured(shaders[q.shader], textureSetGet(&frameTextures[q.texture]));
    q.number = i;
    const Rect r{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(pictures[q.texture].width * q.scale),
                 static_cast<float>(pictures[q.texture].height * q.scale)};
    ASSERT_TRUE(quad(r, q.mask, q.depth, q.binding).vertices);
    quads.push_back(q);
  }
  buildAll();
  spriteBatchEndFrame();
  EXPECT_LT(list(5).count, 300) << "runs of one binding merge";

  bindTarget(kW, kH);
  clearTarget(0, 0, 0, 0);
  renderPushOrtho(kW, kH);
  spriteBatchDrawList(5);
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  const std::vector<uint8_t> out = readTarget();
  gfxtest::dumpPng("sprite_batch_frame", out, kW, kH);

  // The reference: the stage quads painted deepest first, ties by binding address, then by
  // reservation.
  std::vector<FrameQuad> stage;
  for (const FrameQuad& q : quads) {
    if (q.mask & SPRITE_PASS_STAGE) stage.push_back(q);
  }
  std::stable_sort(stage.begin(), stage.end(), [](const FrameQuad& a, const FrameQuad& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    // std::less orders unrelated pointers reliably, which the plain operator does not promise.
    if (a.binding != b.binding) return std::less<const DrawBinding*>()(a.binding, b.binding);
    return a.number < b.number;
  });
  std::vector<uint8_t> want(kW * kH * 4, 0);
  for (const FrameQuad& q : stage) {
    const texturetest::Picture& p = pictures[q.texture];
    for (int32_t y = 0; y < static_cast<int32_t>(p.height) * q.scale; ++y) {
      for (int32_t x = 0; x < static_cast<int32_t>(p.width) * q.scale; ++x) {
        const int32_t px = q.x + x, py = q.y + y;
        if (px < 0 || py < 0 || px >= static_cast<int32_t>(kW) || py >= static_cast<int32_t>(kH)) continue;
        // Each texel fills a block of scale x scale pixels: at scale 2, pixel (3, 1) of the quad
        // reads texel (1, 0).
        std::memcpy(&want[(static_cast<size_t>(py) * kW + px) * 4], &p.rgba[(static_cast<size_t>(y / q.scale) * p.width + x / q.scale) * 4], 4);
      }
    }
  }
  size_t wrong = 0;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      // The count goes up for each differing pixel, but only the first five are printed.
      if (rendertest::pixelAt(out, kW, x, y) != rendertest::pixelAt(want, kW, x, y) && wrong++ < 5) {
        ADD_FAILURE() << x << "," << y << ": " << rendertest::pixelAt(out, kW, x, y) << ", want "
                      << rendertest::pixelAt(want, kW, x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(glError(), static_cast<GLenum>(GL_NO_ERROR));
  // The texture sets were made for these local textures, so they are purged before the textures go
  // out of scope.
  for (ClTexture& t : frameTextures) textureSetPurge(&t);
}

} // namespace
