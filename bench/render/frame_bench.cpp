// ComposedFrame1080 (part of render_bench): one whole frame of the renderer on llvmpipe,
// unpaced, without the render thread's hand-over: the producers (an 800-quad UI in lists 6
// and 8, 300 glyph-sized quads of one page texture, 60 stage sprites in lists 5, 4 and 3),
// the draw list's sort and emission, the nine list builds, and frameCompose with bloom on
// (shadow stage 1), ended with glFinish. Arguments: the back buffer's width and height
// (1920 x 1080, 1280 x 720, 2560 x 1440). Counters: the milliseconds of each phase per frame.
// The figures are meant for llvmpipe with 8 threads: run with LP_NUM_THREADS=8.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "bench/render/bench_renderer.h"
#include "foundation/text/name_hash.h"
#include "platform/gfx/gfx.h"
#include "render/canvas.h"
#include "render/draw_list.h"
#include "render/frame_compose.h"
#include "render/immediate_quad.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Draws synthetic frames through the renderer and splits their time into three phases. FrameRig
// brings up the device, an off-screen back buffer and the renderer's pieces, and Producer fills a
// frame: UI and glyph quads go through the draw list, while stage sprites are written straight
// into the sprite batch. composedFrame runs begin, produce, sort and emit, build lists, end,
// compose in that order, since each step consumes what the earlier ones left. One warm-up frame
// comes before the timed ones, and the rig is closed on failure paths too.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The renderer on a headless device whose back buffer is w x h.
struct FrameRig {
  GfxDeviceSet set{};
  ClGfxTexture2D* back = nullptr;
  ClGfxRenderTargetView* backView = nullptr;
  ClGfxTexture2D* depth = nullptr;
  ClGfxDepthStencilView* depthView = nullptr;
  ClTexture* page = nullptr;

  // A false return can leave the rig partly built: the caller still has to call close.
  bool open(uint32_t w, uint32_t h) {
    char error[256] = "";
    if (!gfxCreateHeadless(GfxCreateDesc{64, 64, 0, 0}, &set, error, sizeof error)) {
      std::fprintf(stderr, "render_bench: no device: %s\n", error);
      return false;
    }
    // The device itself is created at 64 x 64; frames are drawn into this texture instead, so its
    // size is what the benchmark arguments vary.
    back = set.device->createTexture2D(GfxTexture2DDesc{w, h, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                                                        GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0},
                                       nullptr);
    depth = set.device->createTexture2D(GfxTexture2DDesc{w, h, 1, 1, GFX_FORMAT_R32_TYPELESS, {1, 0}, GFX_USAGE_DEFAULT,
                                                         GFX_BIND_DEPTH_STENCIL, 0, 0},
                                        nullptr);
    if (!back || !depth) return false;
    backView = set.device->createRenderTargetView(back, nullptr);
    // The depth texture's format is typeless, so the view has to name the type the depth is read
    // and written as.
    const GfxDepthStencilViewDesc dsv{GFX_FORMAT_D32_FLOAT, GFX_DSV_DIMENSION_TEXTURE2D, 0, 0};
    depthView = set.device->createDepthStencilView(depth, &dsv);
    benchRendererUp(set, static_cast<float>(w), static_cast<float>(h), true);
    renderTargetSetBackBuffer(backView, depthView);
    if (!spriteBatchCreate() || !quadImmediateCreate() || !renderTargetPoolCreate() || !canvasSystemInit() ||
        !compositionTargetsCreate())
      return false;
    canvasDefineStartupCanvases();
    // The glyph page: 512 x 512 of grey texels.
    page = textureCreateStaging(512, 512, GFX_FORMAT_B8G8R8A8_UNORM, "glyph page");
    uint32_t pitch = 0;
    uint8_t* texels = page ? page->lock(&pitch) : nullptr;
    if (!texels) return false;
    // All four bytes of a texel get the same value, alpha included: texel 300 in row 5 gives 300 ^
    // 5 = 297, stored as 41. Rows are stepped by the pitch that lock returned, which need not be
    // 2048 bytes.
    for (uint32_t y = 0; y < 512; ++y)
      for (uint32_t x = 0; x < 512 * 4; ++x) texels[y * pitch + x] = static_cast<uint8_t>((x / 4) ^ y);
    page->unlock();
    renderSetShadowStage(1);
    return backView && depthView;
  }
  void close() {
    // The shadow stage is renderer state outside the rig, so it is put back for whatever runs next
    // in the process.
    renderSetShadowStage(0);
    textureDestroy(page);
    compositionTargetsDestroy();
    canvasSystemShutdown();
    renderTargetPoolDestroy();
    quadImmediateRelease();
    spriteBatchRelease();
    renderSetDeviceReady(0);
    textureManagerShutdown();
    shaderShutdown();
    // The renderer lets go of the back buffer and the bound target before their views are released
    // below.
    renderTargetSetBackBuffer(nullptr, nullptr);
    renderBindTargetGroup(nullptr);
    // open may have stopped before some of these were made, hence the null test. Views go before
    // their textures, and all of them before the device.
    for (ClGfxObject* o : {static_cast<ClGfxObject*>(depthView), static_cast<ClGfxObject*>(depth),
                           static_cast<ClGfxObject*>(backView), static_cast<ClGfxObject*>(back)})
      if (o) o->release();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
  }
};

struct Producer {
  DrawBinding* colour;
  DrawBinding* glyphs;
  DrawBinding* sprites;

  void ui(std::mt19937& rng) const {
    for (int32_t i = 0; i < 800; ++i) {
      // Lists 6 and 8: layers 2500-2699 and 2700-2799.
      const uint16_t layer = static_cast<uint16_t>(i % 4 == 3 ? 2700 + rng() % 100 : 2500 + rng() % 200);
      CanvasPoint at{};
      canvasAlignByName(&at, nameHash("FULL"), static_cast<float>(rng() % 1800), static_cast<float>(rng() % 1000), 120, 48,
                        CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE, CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE);
      drawListAdd(layer, colour, at.x, at.y, 120, 48, 0xC0000000u | (rng() & 0xFFFFFF), nullptr, nullptr);
    }
    for (int32_t i = 0; i < 300; ++i) {
      // The page is cut into 32 columns and 16 rows, cells of 16 x 32 texels. i / 32 is a
      // whole-number row: quad 33 takes column 1, row 1, so u = 1/32 and v = 1/16.
      const float u = static_cast<float>(i % 32) / 32.0f, v = static_cast<float>(i / 32) / 16.0f;
      const float uvMin[2] = {u, v}, uvMax[2] = {u + 1.0f / 32.0f, v + 1.0f / 16.0f};
      // One layer and one binding for all 300, set out 60 to a row: quad 61 lands at (128, 120).
      // Layer 2650 lies inside the first UI range, so colour quads can share it.
      drawListAdd(2650, glyphs, static_cast<float>(100 + (i % 60) * 28), static_cast<float>(80 + (i / 60) * 40), 24, 32,
                  0xFFFFFFFFu, uvMin, uvMax);
    }
  }

  // 20 sprites in each of the stage, shadow and wide-stage lists, written into the batch.
  void stage(std::mt19937& rng) const {
    static constexpr uint32_t kMasks[3] = {SPRITE_PASS_STAGE, SPRITE_PASS_SHADOW, SPRITE_PASS_WIDE_STAGE};
    for (int32_t i = 0; i < 60; ++i) {
      // Room for one quad at a time. When the batch refuses, the remaining sprites are dropped.
      const SpriteBatchSlice s = spriteBatchReserve(1, 4, 6);
      if (!s.vertices) return;
      const float x = static_cast<float>(rng() % 300), y = static_cast<float>(rng() % 180);
      // Corners as x, y, u, v in the order top left, top right, bottom left, bottom right; the
      // vertex takes the texture coordinates first, so the pairs are swapped below.
      const float c[4][4] = {{x, y, 0, 0}, {x + 48, y, 1, 0}, {x, y + 64, 0, 1}, {x + 48, y + 64, 1, 1}};
      for (int k = 0; k < 4; ++k) s.vertices[k] = SpriteVertex{c[k][2], c[k][3], 0xFFFFFFFFu, 0, 0, 1, c[k][0], c[k][1], 0};
      const uint32_t f = s.firstVertex;
      // Two triangles sharing the edge between corners 1 and 2. Indices count from the start of
      // the batch, not of the slice: with f = 40 they are 40, 41, 42, 41, 43, 42.
      const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
      for (int k = 0; k < 6; ++k) s.indices[k] = idx[k];
      s.masks[0] = kMasks[i % 3];
      s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
      s.depths[0] = static_cast<float>(-i);
      s.bindings[0] = sprites;
      s.clipIds[0] = 0;
    }
  }
};

void composedFrame(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  FrameRig rig;
  if (!rig.open(w, h)) {
    state.SkipWithError("no device or renderer piece");
    rig.close();
    return;
  }
  TextureSet* pageSet = textureSetGet(rig.page);
  // Glyphs and sprites share the page's texture set but differ in shader, so they are separate
  // bindings.
  const Producer producer{drawBindingGet(shaderFind("sh_blend_color")),
                          drawBindingGetTextured(shaderFind("sh_blend_tex_mult_color"), pageSet),
                          drawBindingGetTextured(shaderFind("sh_blend_tex_premult_color"), pageSet)};
  if (!producer.colour || !producer.glyphs || !producer.sprites) {
    state.SkipWithError("no bindings");
    rig.close();
    return;
  }
  std::mt19937 rng(7);
  // Adds to times rather than setting it: slots 0 to 2 are milliseconds of producing, of sorting
  // and list building, and of composing; slot 3 is a count of immediate quads.
  auto oneFrame = [&](double* times) {
    Clock::time_point t = Clock::now();
    spriteBatchBeginFrame();
    producer.ui(rng);
    producer.stage(rng);
    times[0] += msSince(t);
    t = Clock::now();
    // The draw list has to be emitted before the lists are built, or the UI and glyph quads would
    // not be in the batch yet.
    drawListSortAndEmit();
    for (const SpriteBatchListBuild& build : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(build.list, build.mask);
    spriteBatchEndFrame();
    times[1] += msSince(t);
    t = Clock::now();
    frameCompose();
    // Waits for all GL work issued so far, so drawing queued earlier in the frame is also charged
    // to this phase.
    glFinish();
    times[2] += msSince(t);
    times[3] += quadImmediateCount();
    // The two frame ends fall outside the three phases but inside the iteration, so the phase
    // counters add up to slightly less than the reported time.
    drawListFrameEnd();
    quadImmediateFrameEnd();
  };
  // The warm-up has its own array, so the sums below cover exactly the frames they are divided by.
  double warm[4] = {};
  oneFrame(warm); // shaders compiled, pooled targets made, outside the timing
  double times[4] = {};
  for (auto _ : state) oneFrame(times);
  const double n = static_cast<double>(state.iterations());
  state.counters["producers_ms"] = times[0] / n;
  state.counters["sort_emit_lists_ms"] = times[1] / n;
  state.counters["compose_ms"] = times[2] / n;
  state.counters["immediate_quads"] = times[3] / n;
  rig.close();
}
// Real time, because llvmpipe rasterises on its own threads, whose work the calling thread's CPU
// time would miss.
BENCHMARK(composedFrame)
    ->Name("ComposedFrame1080")
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
