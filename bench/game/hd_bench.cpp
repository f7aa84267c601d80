// The in-game HD frame over a recorded RAM sequence of the demo cartridge in play (2,000
// frames, recorded through the emulator during set-up, not timed; 120 under smoke): each
// frame runs hdDrawInGame, hdUpdateInGame (with hudUpdate on the real "InGame" widgets of
// content/ui/ingame_hud.txt) and hdDrawFadeQuad into a mapped sprite batch on the null
// device, with the packed sample atlas. Counters: us_mean and us_p99 per frame,
// quads_per_frame, and allocs_per_frame after 60 warm-up frames (operator new calls plus
// the growth of heap 4's chunks in use).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_smoke.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/time/timers.h"
#include "game/app/frame.h"
#include "game/hd/hd.h"
#include "game/session/session.h"
#include "platform/gfx/gfx.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "render/texture.h"
#include "tests/game/support/hd_replay.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"

namespace {

GfxDeviceSet device{};
std::string scratch;
hdreplay::Recording recording;
std::vector<uint8_t> ram(zv::ZV_RAM_BYTES);

int32_t heapChunksInUse() {
  heapCollectStats();
  HeapStats stats{};
  return heapGetStats(HEAP_SYSTEM_SLOW, &stats) ? stats.usedChunks : -1;
}

bool up() {
  filePoolInit();
  fileLockCreate();
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  timerPoolInit();
  if (chdir(PELLMORA_SOURCE_DIR "/content") != 0) return false;
  if (!gfxCreateNull(GfxCreateDesc{64, 64, 0, 0}, &device)) return false;
  renderGfxSet(device, 64.0f, 64.0f);
  shaderSystemInit();
  shaderProgramsCreate();
  matrixStacksReset();
  renderStateReset();
  textureManagerInit();
  renderSetDeviceReady(1);
  if (spriteBatchCreate() != 1 || canvasSystemInit() != 1) return false;
  canvasDefineStartupCanvases();
  atlasMapCreate();
  if (chdir(PELLMORA_SAMPLE_ATLAS_DIR) != 0 || atlasLoad("TexturesUI/TexturesUI", ATLAS_UI_ALIAS) != 1) return false;
  // The HUD layout compiled as euitool compiles it, loaded from a scratch folder.
  std::ifstream in(PELLMORA_SOURCE_DIR "/content/ui/ingame_hud.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> eui;
  std::string error;
  if (!euiWriterCompileText(text.str(), &eui, &error)) {
    std::fprintf(stderr, "game_hd_bench: the HUD layout does not compile: %s\n", error.c_str());
    return false;
  }
  scratch = (std::filesystem::temp_directory_path() / ("game_hd_bench." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(scratch + "/UI");
  std::ofstream(scratch + "/UI/ingame_hud.eui", std::ios::binary).write(reinterpret_cast<const char*>(eui.data()), std::streamsize(eui.size()));
  if (chdir(scratch.c_str()) != 0 || uiInit() != 1 || uiLoadLayout(".\\", "ingame_hud") != 1) return false;
  hudFindWidgets();
  recording = hdreplay::record(PELLMORA_DEMO_ROM, PELLMORA_START_STATE_1P, benchSize(2000u, 120u));
  if (!recording.error.empty()) {
    std::fprintf(stderr, "game_hd_bench: %s\n", recording.error.c_str());
    return false;
  }
  return true;
}

void down() {
  hdStageShutdown();
  hudForgetWidgets();
  uiShutdown();
  atlasShutdown();
  canvasSystemShutdown();
  spriteBatchRelease();
  renderSetDeviceReady(0);
  textureManagerShutdown();
  shaderShutdown();
  renderGfxSet(GfxDeviceSet{}, 0, 0);
  gfxDestroy(&device);
  fileLockRelease();
  std::error_code ec;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

bool ready = false;

// One frame of the sequence: the draw from the previous RAM, the new RAM, the update, the
// fade quad. Returns the frame's microseconds (the RAM copy is not timed).
double frame(uint32_t f) {
  spriteBatchBeginFrame();
  gameplayClock.dt = 1.0f / 60.0f;
  gameplayClock.total += gameplayClock.dt;
  const auto t0 = std::chrono::steady_clock::now();
  hdDrawInGame();
  const auto t1 = std::chrono::steady_clock::now();
  recording.apply(f % recording.frames, ram.data());
  const auto t2 = std::chrono::steady_clock::now();
  hdUpdateInGame();
  hdDrawFadeQuad();
  const auto t3 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>((t1 - t0) + (t3 - t2)).count();
}

void BM_HdFrame(benchmark::State& state) {
  if (!ready) {
    state.SkipWithError("set-up failed");
    return;
  }
  gameSession = GameSession{};
  gameSessionPairs = GameSessionPairs{};
  gamePlayerCount = 1;
  hdStage = HdStageState{};
  hdStageInit();
  hdGameStart();
  hdSetWorkRam(ram.data());
  std::fill(ram.begin(), ram.end(), uint8_t(0));
  uint32_t f = 0;
  for (; f < 60; ++f) frame(f); // warm-up: the lists and value cells reach their size
  std::vector<double> times;
  times.reserve(4096);
  const uint64_t newsBefore = benchAllocations();
  const int32_t chunksBefore = heapChunksInUse();
  uint64_t quads = 0;
  for (auto _ : state) {
    const double us = frame(f++);
    quads += uint64_t(spriteBatchState().quads);
    if (times.size() < times.capacity()) times.push_back(us);
  }
  const double frames = double(f - 60);
  const uint64_t news = benchAllocations() - newsBefore;
  const int32_t chunkGrowth = std::max(0, heapChunksInUse() - chunksBefore);
  double sum = 0;
  for (double t : times) sum += t;
  std::sort(times.begin(), times.end());
  state.counters["us_mean"] = times.empty() ? 0 : sum / double(times.size());
  state.counters["us_p99"] = times.empty() ? 0 : times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
  state.counters["quads_per_frame"] = frames > 0 ? double(quads) / frames : 0;
  state.counters["new_calls"] = double(news);
  state.counters["heap4_chunk_growth"] = double(chunkGrowth);
  state.counters["allocs_per_frame"] =
      frames > 0 ? double(news + uint64_t(chunkGrowth)) / frames : 0;
  hdSetWorkRam(nullptr);
}
BENCHMARK(BM_HdFrame)->Iterations(benchSize(int64_t(2000), int64_t(120)));

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithMemory(argc, argv, 96u << 20, 1u << 20, [] { ready = up(); }, down);
}
