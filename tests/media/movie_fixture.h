// Shared set-up of the movie tests: memory, the task threads, the file layer, a test
// package holding "FMV\test.ivf", the clips the build encoded, and a CPU texture behind
// the player's texture seam with guard bytes around what it may write.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "media/movie/movie.h"
#include "media/movie/movie_internal.h"
#include "tests/support/scratch_package.h"
#include "tests/support/test_support.h"
#include "tools/moviegen/moviegen.h"

namespace movietest {

constexpr int32_t kWidth = MOVIE_CLIP_WIDTH;
constexpr int32_t kHeight = MOVIE_CLIP_HEIGHT;
constexpr int32_t kFrames = MOVIE_CLIP_FRAMES;
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

class Environment : public testing::Environment {
public:
  void SetUp() override {
    ASSERT_EQ(memStartUp(64u << 20, 1u << 20), 1);
    ASSERT_EQ(threadsInit(), 1);
  }
  void TearDown() override {
    threadsShutdown();
    memShutDown();
  }
};
inline testing::Environment* const registered = testing::AddGlobalTestEnvironment(new Environment);

inline std::vector<uint8_t> clip(const char* name) {
  std::vector<uint8_t> bytes = testsupport::readFileBytes(std::string(MOVIE_CLIPS_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name << " was not built";
  return bytes;
}

// A CPU texture: width x height texels at a pitch with its two low bits set (the player
// must clear them), inside a buffer whose bytes outside the texels hold a guard value.
struct CpuTexture {
  static constexpr uint8_t kGuard = 0xCD;
  static constexpr uint32_t kSlack = 64;
  uint32_t width, height, pitch;
  std::vector<uint8_t> bytes;
  int32_t locks = 0, unlocks = 0;
  bool refuse = false;

  CpuTexture(uint32_t w, uint32_t h) : width(w), height(h), pitch(w * 4 + 16 + 3), bytes(kSlack * 2 + (w * 4 + 16) * h, kGuard) {}
  uint8_t* texels() { return bytes.data() + kSlack; }
  uint32_t rowBytes() const { return pitch & ~3u; }
  uint32_t at(uint32_t x, uint32_t y) {
    uint32_t t;
    std::memcpy(&t, texels() + y * rowBytes() + 4 * x, 4);
    return t;
  }
  // Every byte outside the width x height texels still holds the guard.
  bool guardsIntact() {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const bool inside = i >= kSlack && i - kSlack < size_t(rowBytes()) * height && (i - kSlack) % rowBytes() < width * 4;
      if (!inside && bytes[i] != kGuard) return false;
    }
    return true;
  }
  bool untouched() {
    for (uint8_t b : bytes) {
      if (b != kGuard) return false;
    }
    return true;
  }
  ClTexture* handle() { return reinterpret_cast<ClTexture*>(this); }
};

inline MovieTextureOps cpuTextureOps() {
  MovieTextureOps ops;
  ops.lock = [](ClTexture* t, MovieTextureMapping* m) -> int32_t {
    auto* cpu = reinterpret_cast<CpuTexture*>(t);
    if (cpu->refuse) return 0;
    ++cpu->locks;
    m->texels = cpu->texels();
    m->pitch = cpu->pitch;
    m->width = cpu->width;
    m->height = cpu->height;
    return 1;
  };
  ops.unlock = [](ClTexture* t) { ++reinterpret_cast<CpuTexture*>(t)->unlocks; };
  return ops;
}

// The scalar formula over a generated frame, as texels.
inline std::vector<uint32_t> expectedTexels(const MovieGenFrame& f) {
  std::vector<uint32_t> out(static_cast<size_t>(f.width) * f.height);
  const int32_t cw = (f.width + 1) / 2;
  for (int32_t y = 0; y < f.height; ++y) {
    for (int32_t x = 0; x < f.width; ++x) {
      out[static_cast<size_t>(y) * f.width + x] =
          movieConvertPixel(f.y[static_cast<size_t>(y) * f.width + x], f.u[static_cast<size_t>(y / 2) * cw + x / 2],
                            f.v[static_cast<size_t>(y / 2) * cw + x / 2]);
    }
  }
  return out;
}

inline bool waitUntil(const std::function<bool()>& done, int32_t timeoutMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class MovieTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(scratch.open("movie"));
    const MovieTextureOps ops = cpuTextureOps();
    movieSetTextureOps(&ops);
    movieInit();
  }
  void TearDown() override {
    movieStop();
    movieSetLockstep(0);
    threadsReap();
    movieSetTextureOps(nullptr);
    scratch.close("the movie's entry was left open");
  }

  // A package holding the bytes as "FMV\test.ivf" (and nothing else), mounted.
  void package(const std::vector<uint8_t>& ivf, const char* name = "FMV\\test.ivf") {
    scratch.mount({testsupport::packageItem(name, ivf)});
  }
  void unmount() { scratch.unmount(); }

  // Calls movieUpdate as the frame tick does, waiting before each call that may show a
  // picture until one is queued or the thread has ended. Calls `shown` after every call
  // that wrote the texture. Returns the calls made until the state left 2 (or -1).
  int32_t playOut(ClTexture* texture, const std::function<void(int32_t)>& shown = {}, int32_t limit = 100000) {
    for (int32_t call = 0; call < limit; ++call) {
      if (movieState() != 2) return call;
      const MovieCounters before = movieCounters();
      EXPECT_TRUE(waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished(); }));
      movieUpdate(texture);
      if (movieCounters().shown != before.shown && shown) shown(movieCounters().shown - 1);
    }
    return -1;
  }

  testsupport::ScratchPackage scratch;
};

} // namespace movietest
