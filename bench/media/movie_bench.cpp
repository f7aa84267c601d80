// The movie player's decoding and conversion at 1080p: the benchmark clip (60 frames,
// encoded in real-time mode at the fastest speed) through the player's reader and
// settings, pictures per second as items per second (goal: at least 90, three times the
// movie rate); and one picture's conversion on one core (goal: under 4 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "media/movie/movie_internal.h"

namespace {

std::vector<uint8_t> benchClip() {
  std::ifstream in(MOVIE_BENCH_CLIP, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first `frames` frames of an IVF file (the whole file when it has fewer).
size_t prefixOfFrames(const std::vector<uint8_t>& ivf, int32_t frames) {
  size_t at = MOVIE_IVF_HEADER_BYTES;
  for (int32_t i = 0; i < frames && at + MOVIE_IVF_FRAME_HEADER_BYTES <= ivf.size(); ++i) {
    uint32_t size;
    std::memcpy(&size, ivf.data() + at, 4);
    at += MOVIE_IVF_FRAME_HEADER_BYTES + size;
  }
  return at < ivf.size() ? at : ivf.size();
}

int32_t countPicture(void* user, Dav1dPicture* picture, int32_t) {
  ++*static_cast<int64_t*>(user);
  movieReleasePicture(picture);
  return 1;
}

void BM_Decode1080p(benchmark::State& state) {
  const std::vector<uint8_t> clip = benchClip();
  if (clip.size() <= MOVIE_IVF_HEADER_BYTES) {
    state.SkipWithError("benchmark clip not built");
    return;
  }
  MovieMemoryFile file;
  file.data = clip.data();
  file.size = prefixOfFrames(clip, benchSize(60, 4));
  int64_t pictures = 0;
  MovieDecodeSink sink;
  sink.user = &pictures;
  sink.picture = countPicture;
  for (auto _ : state) {
    if (!movieDecode(&file, sink, nullptr, nullptr)) {
      state.SkipWithError("decoding failed");
      return;
    }
  }
  state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_Decode1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

int32_t keepFirst(void* user, Dav1dPicture* picture, int32_t) {
  auto** kept = static_cast<Dav1dPicture**>(user);
  if (*kept) {
    movieReleasePicture(picture);
    return 0;
  }
  *kept = picture;
  return 1;
}

void BM_ConvertPicture1080p(benchmark::State& state) {
  const std::vector<uint8_t> clip = benchClip();
  MovieMemoryFile file;
  file.data = clip.data();
  file.size = prefixOfFrames(clip, 2);
  Dav1dPicture* picture = nullptr;
  MovieDecodeSink sink;
  sink.user = &picture;
  sink.picture = keepFirst;
  movieDecode(&file, sink, nullptr, nullptr);
  if (!picture) {
    state.SkipWithError("benchmark clip not built");
    return;
  }
  std::vector<uint32_t> texels(static_cast<size_t>(picture->p.w) * picture->p.h);
  MovieTextureMapping mapping;
  mapping.texels = reinterpret_cast<uint8_t*>(texels.data());
  mapping.pitch = static_cast<uint32_t>(picture->p.w) * 4;
  mapping.width = static_cast<uint32_t>(picture->p.w);
  mapping.height = static_cast<uint32_t>(picture->p.h);
  for (auto _ : state) {
    movieConvertInto(picture, mapping);
    benchmark::DoNotOptimize(texels.data());
  }
  state.SetItemsProcessed(state.iterations());
  movieReleasePicture(picture);
}
BENCHMARK(BM_ConvertPicture1080p)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
