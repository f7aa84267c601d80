// Sprite batch, texture and binding benchmarks (part of render_bench):
//  - 10,000 reservations a frame from 1 thread and from 4 (the last one of a frame is
//    refused: 9,999 quads is the limit), with begin and end frame, on the null device;
//  - the nine list builds over 9,999 random quads, and a whole frame (begin, 9,999
//    reservations, nine builds, end), with heap allocations per frame;
//  - the frame-texture cycle on llvmpipe: 1920 x 1080 B8G8R8A8 lock, write, unlock, draw
//    (one sprite-batch quad over the target with "system_copy_nofiltering", as the movie is
//    shown), with the time of each phase, uploads and read-backs per cycle;
//  - set and binding lookups with 500 live records each.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <barrier>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_smoke.h"
#include "bench/render/bench_renderer.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "render/texture.h"
#include "render/texture_internal.h"

namespace {

// The renderer on a device (GL headless or null), with the shader table, the texture
// manager and the sprite batch.
struct Renderer {
  GfxDeviceSet set{};
  bool open(bool gl, uint32_t w, uint32_t h) {
    char error[256] = "";
    const GfxCreateDesc desc{w, h, 0, 0};
    if (gl ? !gfxCreateHeadless(desc, &set, error, sizeof error) : !gfxCreateNull(desc, &set)) {
      std::fprintf(stderr, "render_bench: no device: %s\n", error);
      return false;
    }
    benchRendererUp(set, static_cast<float>(w), static_cast<float>(h), true);
    return spriteBatchCreate() == 1;
  }
  void close() {
    spriteBatchRelease();
    renderSetDeviceReady(0);
    textureManagerShutdown();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
  }
};

void fillQuad(const SpriteBatchSlice& s, float x, float y, float w, float h, uint32_t mask, DrawBinding* binding) {
  const float depth = 0.0f;
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  for (int i = 0; i < 4; ++i) s.vertices[i] = SpriteVertex{i % 2 ? 1.0f : 0.0f, i / 2 ? 1.0f : 0.0f, 0xFFFFFFFFu, 0, 0, 1, xs[i], ys[i], depth};
  const uint32_t f = s.firstVertex;
  const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
  std::memcpy(s.indices, idx, sizeof idx);
  s.masks[0] = mask;
  s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
  s.depths[0] = depth;
  s.bindings[0] = binding;
  s.clipIds[0] = 0;
}

// Reservations of one quad (2 vertices keep 10,000 under the vertex limit), each filled
// with its cells.
void reserveMany(int32_t count, DrawBinding* binding) {
  for (int32_t i = 0; i < count; ++i) {
    SpriteBatchSlice s = spriteBatchReserve(1, 2, 6);
    if (!s.vertices) continue;
    s.masks[0] = SPRITE_PASS_STAGE;
    s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
    s.depths[0] = static_cast<float>(i & 15);
    s.bindings[0] = binding;
    s.clipIds[0] = 0;
  }
}

void spriteReserve(benchmark::State& state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  Renderer r;
  if (!r.open(false, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  DrawBinding* binding = drawBindingGet(shaderFind("sh_blend_color"));
  constexpr int32_t kReservations = 10000;
  std::barrier start(threads + 1), done(threads + 1);
  bool quit = false;
  std::vector<std::thread> workers;
  for (int32_t t = 0; t < threads && threads > 1; ++t) {
    workers.emplace_back([&] {
      for (;;) {
        start.arrive_and_wait();
        if (quit) return;
        reserveMany(kReservations / threads, binding);
        done.arrive_and_wait();
      }
    });
  }
  for (auto _ : state) {
    spriteBatchBeginFrame();
    if (threads > 1) {
      start.arrive_and_wait();
      done.arrive_and_wait();
    } else {
      reserveMany(kReservations, binding);
    }
    spriteBatchEndFrame();
  }
  quit = true;
  if (threads > 1) start.arrive_and_wait();
  for (std::thread& w : workers) w.join();
  state.counters["reservations_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kReservations, benchmark::Counter::kIsRate);
  r.close();
}
BENCHMARK(spriteReserve)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 9,999 quads with random masks, depths and bindings (50 of them, two shaders).
void fillRandomFrame(std::mt19937& random, DrawBinding* const* bindings, int32_t bindingCount) {
  for (int32_t i = 0; i < SPRITE_BATCH_QUADS - 1; ++i) {
    SpriteBatchSlice s = spriteBatchReserve(1, 2, 6);
    if (!s.vertices) break;
    const uint32_t f = s.firstVertex;
    const uint32_t idx[6] = {f, f + 1, f, f + 1, f, f + 1};
    std::memcpy(s.indices, idx, sizeof idx);
    // One or two of the nine list bits.
    s.masks[0] = SPRITE_BATCH_BUILD_ORDER[random() % 9].mask | SPRITE_BATCH_BUILD_ORDER[random() % 9].mask;
    s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
    s.depths[0] = -static_cast<float>(random() % 4000);
    s.bindings[0] = bindings[random() % bindingCount];
    s.clipIds[0] = 0;
  }
}

struct RandomBindings {
  std::vector<DrawBinding*> bindings;
  ClTexture textures[25];
  void make() {
    ClShader* shaders[2] = {shaderFind("sh_blend_tex_premult_color"), shaderFind("sh_copy_no_filt")};
    for (int32_t i = 0; i < 50; ++i) bindings.push_back(drawBindingGetTextured(shaders[i & 1], textureSetGet(&textures[i / 2])));
  }
};

void spriteBuildNineLists(benchmark::State& state) {
  Renderer r;
  if (!r.open(false, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  RandomBindings b;
  b.make();
  std::mt19937 random(7);
  spriteBatchBeginFrame();
  fillRandomFrame(random, b.bindings.data(), static_cast<int32_t>(b.bindings.size()));
  SpriteBatch& batch = spriteBatchState();
  const uint64_t allocations = benchAllocations();
  int64_t commands = 0;
  for (auto _ : state) {
    // A fresh frame's builds: no order made yet, nothing copied.
    batch.orderQuads = -1;
    batch.indexCursor = 0;
    for (const SpriteBatchListBuild& l : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(l.list, l.mask);
    commands = 0;
    for (const SpriteDrawList& l : batch.lists) commands += l.count;
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] = static_cast<double>(benchAllocations() - allocations) / static_cast<double>(state.iterations());
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["indices_copied"] = batch.indexCursor;
  spriteBatchEndFrame();
  r.close();
}
BENCHMARK(spriteBuildNineLists)->Unit(benchmark::kMicrosecond);

void spriteWholeFrame(benchmark::State& state) {
  Renderer r;
  if (!r.open(false, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  RandomBindings b;
  b.make();
  std::mt19937 random(7);
  const uint64_t allocations = benchAllocations();
  for (auto _ : state) {
    spriteBatchBeginFrame();
    fillRandomFrame(random, b.bindings.data(), static_cast<int32_t>(b.bindings.size()));
    for (const SpriteBatchListBuild& l : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(l.list, l.mask);
    spriteBatchEndFrame();
  }
  state.counters["allocs_per_frame"] = static_cast<double>(benchAllocations() - allocations) / static_cast<double>(state.iterations());
  r.close();
}
BENCHMARK(spriteWholeFrame)->Unit(benchmark::kMicrosecond);

// The frame texture written whole and drawn over a 1920 x 1080 target through the sprite
// batch's vertex format, behind the recording device (which counts the uploads).
void frameTextureCycle(benchmark::State& state) {
  constexpr uint32_t kW = 1920, kH = 1080;
  GfxDeviceSet inner{};
  char error[256] = "";
  if (!gfxCreateHeadless(GfxCreateDesc{kW, kH, 0, 0}, &inner, error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  GfxDeviceSet set{};
  GfxCallLog* log = nullptr;
  gfxCreateRecording(inner, &set, &log);
  benchRendererUp(set, kW, kH, true);
  spriteBatchCreate();
  GfxTexture2DDesc td{kW, kH, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                      GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
  ClGfxTexture2D* target = set.device->createTexture2D(td, nullptr);
  ClGfxRenderTargetView* view = set.device->createRenderTargetView(target, nullptr);
  set.context->omSetRenderTargets(1, &view, nullptr);
  const GfxViewport vp{0, 0, static_cast<float>(kW), static_cast<float>(kH), 0, 1};
  set.context->rsSetViewports(1, &vp);
  ClTexture* frame = textureCreateStaging(kW, kH, GFX_FORMAT_B8G8R8A8_UNORM, "frame");
  DrawBinding* binding = drawBindingGetTextured(shaderFind("system_copy_nofiltering"), textureSetGet(frame));
  renderPushOrtho(kW, kH);
  uint64_t copies = 0, readBacks = 0;
  uint32_t value = 0;
  double phaseMs[3] = {}; // write, unlock (upload), draw; each waits for the rasteriser
  auto since = [](std::chrono::steady_clock::time_point& t) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
  };
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    log->clear();
    uint32_t pitch = 0;
    uint8_t* texels = frame->lock(&pitch);
    ++value;
    for (uint32_t y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(texels + static_cast<size_t>(y) * pitch);
      for (uint32_t x = 0; x < kW; ++x) row[x] = 0xFF000000u | (value + x) * 0x010101u;
    }
    phaseMs[0] += since(t);
    frame->unlock();
    glFinish();
    phaseMs[1] += since(t);
    copies += log->count(GFX_CALL_COPY_RESOURCE);
    readBacks += log->count(GFX_CALL_READ_BACK);
    spriteBatchBeginFrame();
    fillQuad(spriteBatchReserve(1, 4, 6), 0, 0, kW, kH, SPRITE_PASS_STAGE, binding);
    spriteBatchBuildList(5, SPRITE_PASS_STAGE);
    spriteBatchEndFrame();
    spriteBatchDrawList(5);
    glFinish();
    phaseMs[2] += since(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["write_ms"] = phaseMs[0] / n;
  state.counters["unlock_ms"] = phaseMs[1] / n;
  state.counters["draw_ms"] = phaseMs[2] / n;
  state.counters["uploads_per_cycle"] = static_cast<double>(copies) / n;
  state.counters["readbacks_per_cycle"] = static_cast<double>(readBacks) / n;
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  textureDestroy(frame);
  view->release();
  target->release();
  spriteBatchRelease();
  renderSetDeviceReady(0);
  textureManagerShutdown();
  shaderShutdown();
  renderGfxSet(GfxDeviceSet{}, 0, 0);
  gfxDestroy(&set);
}
BENCHMARK(frameTextureCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 live sets and 500 live bindings; each lookup finds one of them (on average half-way
// along the linear search).
void lookups(benchmark::State& state) {
  const bool bindings = state.range(0) != 0;
  Renderer r;
  if (!r.open(false, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  constexpr int32_t kLive = 500;
  std::vector<ClTexture> textures(kLive);
  std::vector<TextureSet*> sets;
  ClShader* shader = shaderFind("sh_blend_tex_premult_color");
  for (ClTexture& t : textures) {
    sets.push_back(textureSetGet(&t));
    drawBindingGetTextured(shader, sets.back());
  }
  state.SetLabel(bindings ? "drawBindingGetTextured" : "textureSetGet");
  uint32_t i = 0;
  for (auto _ : state) {
    i = (i * 1103515245u + 12345u);
    const uint32_t k = (i >> 8) % kLive;
    if (bindings) {
      benchmark::DoNotOptimize(drawBindingGetTextured(shader, sets[k]));
    } else {
      benchmark::DoNotOptimize(textureSetGet(&textures[k]));
    }
  }
  state.counters["live"] = kLive;
  sets.clear();
  r.close();
}
BENCHMARK(lookups)->Arg(0)->Arg(1);

} // namespace
