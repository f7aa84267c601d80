// PNG decoding speed: the engine's decoder and stb_image on the same 2048x2048 RGBA file,
// plain and Adam7 (bytes processed = RGBA bytes produced). Goal: at least half of
// stb_image's rate. Under PELLMORA_BENCH_SMOKE the image is 256x256.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/support/bench_smoke.h"
#include "foundation/memory/heap.h"
#include "render/png_decoder.h"
#include "tests/render/png_writer.h"

namespace {

struct Memory {
  Memory() { memStartUp(size_t(256) << 20, size_t(1) << 20); }
  ~Memory() { memShutDown(); }
};

// A photo-like picture: gradients with noise, compressed as an encoder would (per-row
// filter choice, zlib level 6).
const pngtest::PngImage& benchImage(bool interlaced) {
  static pngtest::PngImage images[2];
  pngtest::PngImage& image = images[interlaced ? 1 : 0];
  if (image.file.empty()) {
    pngtest::PngSpec spec;
    spec.width = spec.height = benchSize<uint32_t>(2048, 256);
    spec.colourType = 6;
    spec.depth = 8;
    spec.smooth = true;
    spec.filter = pngtest::kFilterAdaptive;
    spec.interlaced = interlaced;
    image = pngtest::pngMake(spec);
  }
  return image;
}

void BM_PngDecodeOurs(benchmark::State& state) {
  static Memory memory;
  const pngtest::PngImage& image = benchImage(state.range(0) != 0);
  for (auto _ : state) {
    ClPngPixels pixels;
    uint32_t w = 0, h = 0;
    const int32_t code = pngDecode(&pixels, &w, &h, image.file.data(), image.file.size());
    if (code != PNG_OK || pixels.size() != image.rgba.size()) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.rgba.size()));
  state.counters["file_KiB"] = static_cast<double>(image.file.size()) / 1024.0;
}
BENCHMARK(BM_PngDecodeOurs)->ArgName("adam7")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PngDecodeStb(benchmark::State& state) {
  const pngtest::PngImage& image = benchImage(state.range(0) != 0);
  for (auto _ : state) {
    int w = 0, h = 0;
    if (!pngtest::stbDecodeAndFree(image.file.data(), image.file.size(), &w, &h) ||
        size_t(w) * size_t(h) * 4 != image.rgba.size()) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.rgba.size()));
}
BENCHMARK(BM_PngDecodeStb)->ArgName("adam7")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
