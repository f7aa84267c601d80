// Composition-piece benchmarks (part of render_bench):
//  - DrawListSortEmit: 12,288 draw-list entries over 40 bindings and 300 layers sorted and
//    emitted into the sprite batch on one core (the null device: the CPU work only), with
//    heap allocations per frame. The batch takes 7,499 of them (its 29,999-vertex limit);
//    the rest are refused and dropped, as a frame that full would have them.
//  - BloomApply: "Bloom1" at strength 2.33 on a 398 x 224 target (extract, two blur passes),
//    ended with glFinish, on llvmpipe.
//  - BlitFit1080: a 1920 x 1080 target fitted into another with "sh_copy_filt_blend",
//    ended with glFinish.
// The GL figures are meant for llvmpipe with 8 threads: run with LP_NUM_THREADS=8.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/render/bench_renderer.h"
#include "platform/gfx/gfx.h"
#include "render/canvas.h"
#include "render/draw_list_internal.h"
#include "render/immediate_quad.h"
#include "render/matrix_stack.h"
#include "render/post_effect.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "render/texture.h"

namespace {

// The renderer's pieces on a device (GL headless or null): shaders, textures, the sprite
// batch, immediate quads, the target pool and the canvases.
struct Composer {
  GfxDeviceSet set{};
  bool open(bool gl) {
    char error[256] = "";
    const GfxCreateDesc desc{64, 64, 0, 0};
    if (gl ? !gfxCreateHeadless(desc, &set, error, sizeof error) : !gfxCreateNull(desc, &set)) {
      std::fprintf(stderr, "render_bench: no device: %s\n", error);
      return false;
    }
    benchRendererUp(set, 64, 64, true);
    return spriteBatchCreate() == 1 && quadImmediateCreate() == 1 && renderTargetPoolCreate() == 1 && canvasSystemInit() == 1;
  }
  void close() {
    canvasSystemShutdown();
    renderTargetPoolDestroy();
    quadImmediateRelease();
    spriteBatchRelease();
    renderSetDeviceReady(0);
    textureManagerShutdown();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
  }
};

void drawListSortEmit(benchmark::State& state) {
  Composer c;
  if (!c.open(false)) {
    state.SkipWithError("no device");
    return;
  }
  // 40 bindings: one shader with 40 texture sets (the textures need no device texture: sets
  // are found by pointer).
  std::vector<ClTexture> textures(40);
  std::vector<DrawBinding*> bindings;
  ClShader* shader = shaderFind("sh_blend_tex_mult_color");
  for (ClTexture& t : textures) bindings.push_back(drawBindingGetTextured(shader, textureSetGet(&t)));
  std::mt19937 rng(2);
  for (int32_t i = 0; i < DRAW_LIST_CAPACITY; ++i) {
    const uint16_t layer = static_cast<uint16_t>(13 * (rng() % 300));
    drawListAdd(layer, bindings[rng() % bindings.size()], static_cast<float>(rng() % 1900), static_cast<float>(rng() % 1060), 20,
                20, 0xFF000000u | rng(), nullptr, nullptr);
  }
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    spriteBatchBeginFrame();
    const uint64_t before = benchAllocations();
    state.ResumeTiming();
    drawListSortAndEmit();
    state.PauseTiming();
    allocations += benchAllocations() - before;
    benchmark::DoNotOptimize(spriteBatchState().quads);
    spriteBatchEndFrame();
    state.ResumeTiming();
  }
  state.counters["entries"] = drawListCount();
  state.counters["emitted"] = spriteBatchState().quads;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  drawListFrameEnd();
  for (ClTexture& t : textures) textureSetPurge(&t);
  c.close();
}
BENCHMARK(drawListSortEmit)->Name("DrawListSortEmit")->Unit(benchmark::kMicrosecond);

void bloomApplyBench(benchmark::State& state) {
  Composer c;
  if (!c.open(true)) {
    state.SkipWithError("no device");
    return;
  }
  ClRenderTargetGroup* shadow = renderTargetGroupCreate(398, 224);
  if (!shadow || !bloomSetup(1.0f, PostEffectSize{398, 224}, 0.0f, 2.33f)) {
    state.SkipWithError("no target");
    c.close();
    return;
  }
  renderBindTargetGroup(shadow);
  renderClear(0x80FFFFFFu, 1.0f);
  bloomApply(shadow, shadow); // shaders compiled and intermediates made outside the timing
  quadImmediateFrameEnd();
  glFinish();
  for (auto _ : state) {
    bloomApply(shadow, shadow);
    quadImmediateFrameEnd();
    glFinish();
  }
  renderTargetGroupDestroy(shadow);
  c.close();
}
BENCHMARK(bloomApplyBench)->Name("BloomApply")->Unit(benchmark::kMicrosecond)->UseRealTime();

void blitFit1080(benchmark::State& state) {
  Composer c;
  if (!c.open(true)) {
    state.SkipWithError("no device");
    return;
  }
  ClRenderTargetGroup* source = renderTargetGroupCreate(1920, 1080);
  ClRenderTargetGroup* target = renderTargetGroupCreate(1920, 1080);
  const DrawBinding* binding =
      source ? drawBindingGetTextured(shaderFind("sh_copy_filt_blend"), textureSetGet(source->first()->colour)) : nullptr;
  if (!source || !target || !binding) {
    state.SkipWithError("no target");
  } else {
    renderBindTargetGroup(source);
    renderClear(0xFF4080C0u, 1.0f);
    renderBindTargetGroup(target);
    blitFit(binding, BlitRect{}, BlitRect{}, 0xFFFFFFFFu);
    quadImmediateFrameEnd();
    glFinish();
    for (auto _ : state) {
      blitFit(binding, BlitRect{}, BlitRect{}, 0xFFFFFFFFu);
      quadImmediateFrameEnd();
      glFinish();
    }
  }
  renderTargetGroupDestroy(source);
  renderTargetGroupDestroy(target);
  c.close();
}
BENCHMARK(blitFit1080)->Name("BlitFit1080")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
