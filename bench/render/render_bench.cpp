// Renderer benchmarks on Mesa's llvmpipe (headless) and on the null device:
//  - renderStateApply when nothing changed (no context call, no GL call);
//  - the per-draw CPU path of prog_tex_mult_color: constants, matrices, commit, state and
//    texture (on the null device: the CPU alone; on GL: with the constant uploads);
//  - one-quad draws alternating two shaders into 1920 x 1080: draws per second and GL
//    calls per draw (10,000 per frame; 100 under PELLMORA_BENCH_SMOKE).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_smoke.h"
#include "bench/render/bench_renderer.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "platform/gfx/gfx.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"

namespace {

// Times three depths of the renderer: a state apply that finds nothing to change, the CPU
// preparation of one draw, and whole quads drawn into a large target. Each benchmark opens a
// Bench, which creates a device with its target, texture and buffers and leaves the target,
// viewport and index buffer bound, so the measured loops never set them again. quad fills a vertex
// buffer and then goes through prepare, the same path that is also timed alone. Calls and
// allocations are reported as differences between counter readings taken around the loop. main has
// to start memory and the file services before any benchmark runs.
struct QuadVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// The byte offsets follow QuadVertex: three floats fill bytes 0 to 11, the colour sits at 12 and
// the texture coordinates start at 16, 24 bytes in all. Change the struct and this table together.
const ShaderInputCandidate kCandidates[] = {
    {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_POSITION},
    {{"COLOR", 0, GFX_FORMAT_B8G8R8A8_UNORM, 0, 12, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_COLOR},
    {{"TEXCOORD", 0, GFX_FORMAT_R32G32_FLOAT, 0, 16, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_TEXCOORD},
};

// A renderer on a device: GL headless or null, the shader table, a target and a texture.
struct Bench {
  GfxDeviceSet set{};
  ClGfxTexture2D* target = nullptr;
  ClGfxRenderTargetView* targetView = nullptr;
  ClGfxTexture2D* texture = nullptr;
  ClGfxShaderResourceView* textureView = nullptr;
  // quad picks one with n & 63, so the count has to stay a power of two that matches the mask.
  // Draw 64 is the first to reuse buffer 0.
  ClGfxBuffer* vertices[64] = {};
  ClGfxBuffer* indices = nullptr;
  uint32_t width = 0, height = 0;

  // Returns false straight after a failed device creation, before anything else is made. On
  // success the caller owns the whole set and must call close().
  bool open(bool gl, uint32_t w, uint32_t h) {
    width = w;
    height = h;
    // Starts empty because only the headless path is given this buffer, while the message below
    // prints it for both.
    char error[256] = "";
    const GfxCreateDesc desc{w, h, 0, 0};
    if (gl ? !gfxCreateHeadless(desc, &set, error, sizeof error) : !gfxCreateNull(desc, &set)) {
      std::fprintf(stderr, "render_bench: no device: %s\n", error);
      return false;
    }
    benchRendererUp(set, static_cast<float>(w), static_cast<float>(h), false);
    GfxTexture2DDesc td{w, h, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                        GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
    target = set.device->createTexture2D(td, nullptr);
    targetView = set.device->createRenderTargetView(target, nullptr);
    // Target and viewport are bound once here and stay bound for every later draw.
    set.context->omSetRenderTargets(1, &targetView, nullptr);
    const GfxViewport vp{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1};
    set.context->rsSetViewports(1, &vp);
    std::vector<uint32_t> texels(64 * 64, 0xFF80C0FFu);
    GfxTexture2DDesc sd{64, 64, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_IMMUTABLE, GFX_BIND_SHADER_RESOURCE, 0, 0};
    // The row pitch is 64 texels of 4 bytes, 256 bytes. An immutable texture must get its texels
    // at creation.
    GfxSubresourceData data{texels.data(), 64 * 4, 0};
    texture = set.device->createTexture2D(sd, &data);
    textureView = set.device->createShaderResourceView(texture, nullptr);
    for (ClGfxBuffer*& vb : vertices) {
      // Room for the four vertices of one quad, 96 bytes, writable by the CPU because quad maps
      // the buffer on each draw.
      GfxBufferDesc vd{4 * sizeof(QuadVertex), GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
      vb = set.device->createBuffer(vd, nullptr);
    }
    // Two triangles that share the diagonal between corners 1 and 2, in the corner order that quad
    // writes.
    const uint32_t idx[6] = {2, 0, 1, 2, 3, 1};
    GfxBufferDesc id{sizeof idx, GFX_USAGE_IMMUTABLE, GFX_BIND_INDEX_BUFFER, 0, 0, 0};
    GfxSubresourceData idata{idx, 0, 0};
    indices = set.device->createBuffer(id, &idata);
    set.context->iaSetIndexBuffer(indices, GFX_FORMAT_R32_UINT, 0);
    set.context->iaSetPrimitiveTopology(GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    return target && textureView && indices;
  }

  // Releases the objects before gfxDestroy, since they were created by that device, and gives the
  // renderer an empty device set before the device goes.
  void close() {
    for (ClGfxBuffer* vb : vertices) {
      if (vb) vb->release();
    }
    if (indices) indices->release();
    if (textureView) textureView->release();
    if (texture) texture->release();
    if (targetView) targetView->release();
    if (target) target->release();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
  }

  // The per-draw CPU path of a shader: constants, matrices, program, commit, state, texture.
  void prepare(ClShader* shader) {
    shaderUploadConstants(shader);
    shader->setWorld(matrixCurrent(MATRIX_ROW_WORLD));
    shader->bind();
    shader->commitConstants();
    renderStateApply(&shader->desc, shader);
    shader->bindTexture(0, textureView);
  }

  // One quad through its own vertex buffer (the immediate path's buffer pairs).
  void quad(ClShader* shader, int32_t n) {
    ClGfxContext* c = set.context;
    ClGfxBuffer* vb = vertices[n & 63];
    GfxMappedSubresource m{};
    // Discarding leaves the old contents undefined, so all four vertices are written again each
    // time.
    c->map(vb, 0, GFX_MAP_WRITE_DISCARD, 0, &m);
    // Spreads the quads while keeping each one inside the target, which must be larger than 32 in
    // both directions. At 1920 x 1080, draw 100 gives x = 3700 % 1888 = 1812 and y = 5300 % 1048 =
    // 60, so the quad ends at 1844 and 92.
    const float x = static_cast<float>((n * 37) % (width - 32)), y = static_cast<float>((n * 53) % (height - 32));
    QuadVertex* v = static_cast<QuadVertex*>(m.data);
    v[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
    v[1] = {x + 32, y, 0, 0xFFFFFFFFu, 1, 0};
    v[2] = {x, y + 32, 0, 0xFFFFFFFFu, 0, 1};
    v[3] = {x + 32, y + 32, 0, 0xFFFFFFFFu, 1, 1};
    c->unmap(vb, 0);
    // The input layout is looked up on every draw because neighbouring draws use different
    // shaders, so this lookup is part of the measured cost.
    ShaderInputElements e = shaderInputElements(shader, kCandidates, 3);
    c->iaSetInputLayout(inputLayoutGet(e.elements, e.count, shader, e.layoutKey));
    const uint32_t stride = sizeof(QuadVertex), offset = 0;
    c->iaSetVertexBuffers(0, 1, &vb, &stride, &offset);
    prepare(shader);
    c->drawIndexed(6, 0, 0);
  }

  // Waits for the rasteriser to finish the frame.
  void finish() { glFinish(); }
};

void renderStateApplyUnchanged(benchmark::State& state) {
  Bench b;
  if (!b.open(true, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  ClShader* shader = shaderFind("sh_blend_tex_mult_color");
  // The first apply happens outside the loop, so the repeated ones meet a state that is already in
  // place. The call count is read after it for the same reason.
  renderStateApply(&shader->desc, shader);
  const uint64_t calls = b.set.device->apiCallCount();
  for (auto _ : state) {
    renderStateApply(&shader->desc, shader);
    benchmark::ClobberMemory();
  }
  // A total over all iterations, not an average, so even a single stray call shows up.
  state.counters["gl_calls"] = static_cast<double>(b.set.device->apiCallCount() - calls);
  b.close();
}
BENCHMARK(renderStateApplyUnchanged);

void perDrawCpuPath(benchmark::State& state) {
  const bool gl = state.range(0) != 0;
  Bench b;
  if (!b.open(gl, 64, 64)) {
    state.SkipWithError("no device");
    return;
  }
  state.SetLabel(gl ? "gl (with uploads)" : "null device (CPU only)");
  ClShader* shader = shaderFind("sh_blend_tex_mult_color");
  renderPushOrtho(64, 64);
  // One untimed pass before the counters are read keeps first-use work out of the per-draw
  // figures.
  b.prepare(shader);
  const uint64_t allocations = benchAllocations();
  const uint64_t calls = b.set.device->apiCallCount();
  for (auto _ : state) {
    b.prepare(shader);
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_per_draw"] = static_cast<double>(benchAllocations() - allocations) / n;
  state.counters["gl_calls_per_draw"] = static_cast<double>(b.set.device->apiCallCount() - calls) / n;
  // Undoes renderPushOrtho, so no matrices from this run are left on the stacks for the next one.
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  b.close();
}
BENCHMARK(perDrawCpuPath)->Arg(0)->Arg(1);

void quadDrawsAlternating(benchmark::State& state) {
  Bench b;
  if (!b.open(true, 1920, 1080)) {
    state.SkipWithError("no device");
    return;
  }
  const int32_t draws = benchSize(10000, 100);
  ClShader* shaders[2] = {shaderFind("sh_blend_tex_mult_color"), shaderFind("sh_copy_filt_blend")};
  renderPushOrtho(1920, 1080);
  uint64_t calls = 0;
  for (auto _ : state) {
    const float black[4] = {0, 0, 0, 1};
    // The clear and the forced state come before the call count is read: they are part of the
    // frame's time but not of gl_calls_per_draw.
    b.set.context->clearRenderTargetView(b.targetView, black);
    renderStateForce();
    const uint64_t before = b.set.device->apiCallCount();
    // Even draws take the first shader and odd draws the second, so the shader changes on every
    // draw.
    for (int32_t i = 0; i < draws; ++i) b.quad(shaders[i & 1], i);
    calls += b.set.device->apiCallCount() - before;
    // Waiting inside the loop makes the time include the rasterising; without it an iteration
    // could end with draws still queued.
    b.finish();
  }
  // Draws over the whole run: 5 iterations of 10,000 draws make 50,000.
  const double total = static_cast<double>(state.iterations()) * draws;
  state.counters["draws_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["gl_calls_per_draw"] = static_cast<double>(calls) / total;
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  b.close();
}
// Wall-clock time is used because work on the rasteriser's threads does not appear in this
// thread's CPU time. The draws_per_s rate is divided by the same clock.
BENCHMARK(quadDrawsAlternating)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  // The same pixels everywhere; the rasteriser's threads are this program's to choose.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  // The final 0 keeps a value that is already in the environment, so a caller's own LP_NUM_THREADS
  // wins over the 4 below. These are set before any device exists, as Mesa reads them while it
  // starts.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  if (chdir(PELLMORA_SOURCE_DIR "/content") != 0) return 1;
  // Comes before the pools and the file lock, and memShutDown comes after the lock is released.
  // The sizes are 64 MiB and 1 MiB.
  if (!memStartUp(64u << 20, 1u << 20)) return 1;
  filePoolInit();
  fileLockCreate();
  pathsInit();
  archiveEntryPoolInit();
  benchmark::Initialize(&argc, argv);
  // Stays 1 if an argument is not recognised, in which case no benchmark runs but the shutdown
  // below still does.
  int status = 1;
  if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
    benchmark::RunSpecifiedBenchmarks();
    status = 0;
  }
  benchmark::Shutdown();
  fileLockRelease();
  memShutDown();
  return status;
}
