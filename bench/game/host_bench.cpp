// The emulator host per frame, with the host test program (tests/roms/m68k/host) loaded,
// the audio engine up over a null sink and a picture target installed:
//  - BM_HostFrameWithoutEmulation: the host's own part of a frame (the pad rows into the
//    pads, the sound update with its block into the queue, the mixer's read of one
//    frame's bytes, the picture copy), the machine not stepped. Reports heap allocations
//    per frame: operator new and heap 4's chunks.
//  - BM_HostFrames: whole host frames (the emulated frame included); items per second is
//    host frames per second on this core.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/memory_bench_main.h"
#include "bench/support/alloc_count.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "game/app/frame.h"
#include "game/host/emu_host.h"
#include "game/host/emu_host_internal.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"

namespace {

namespace fs = std::filesystem;

std::string g_folder;
std::vector<uint8_t> g_picture(size_t(1536) * 240);

void* pictureLock(void*, int32_t* pitch) {
  *pitch = 1536;
  return g_picture.data();
}
void pictureUnlock(void*) {}

AudioSinkChoice manualNullSink() {
  AudioSinkChoice c;
  c.kind = AUDIO_SINK_NULL;
  c.pacing = AUDIO_PACE_MANUAL;
  return c;
}

int32_t heapChunksInUse() {
  heapCollectStats();
  HeapStats stats{};
  return heapGetStats(HEAP_SYSTEM_SLOW, &stats) ? stats.usedChunks : -1;
}

// A started host with both pad rows holding buttons and the stream playing.
bool hostUp() {
  if (!emuHostStart("host_tone")) return false;
  emuHostPadRows[0] = EmuHostPadRow{0, {0, 0, 0, 1, 0, 1, 0, 0}};
  emuHostPadRows[1] = EmuHostPadRow{4, {0, 1, 1, 0, 0, 0, 1, 0}};
  static const EmuHostPictureTarget target{pictureLock, pictureUnlock, nullptr};
  emuHostSetPictureTarget(&target);
  std::vector<uint8_t> read(emu::EMU_SAMPLE_BUFFER_BYTES);
  for (int i = 0; i < 30; ++i) {
    emuHostRunFrame();
    emuHostCopyPicture();
    emuHostUpdateSound();
    emuHostPcmRead(nullptr, read.data(), uint32_t(emuHostState().sampleCount) * 4);
  }
  return emuHostState().streamStarted != 0;
}

void report(benchmark::State& state, uint64_t newsBefore, int32_t chunksBefore) {
  state.counters["new_per_frame"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - newsBefore), benchmark::Counter::kAvgIterations);
  state.counters["heap4_chunks_delta"] = static_cast<double>(heapChunksInUse() - chunksBefore);
  state.counters["queued_blocks"] = emuHostQueuedBlocks();
}

void BM_HostFrameWithoutEmulation(benchmark::State& state) {
  if (!hostUp()) {
    state.SkipWithError("the host did not start");
    return;
  }
  // One NTSC frame's samples stay in the buffer; the mixer reads as much as is queued.
  const uint32_t bytes = uint32_t(emuHostState().sampleCount) * 4;
  std::vector<uint8_t> read(emu::EMU_SAMPLE_BUFFER_BYTES);
  const uint64_t newsBefore = benchAllocations();
  const int32_t chunksBefore = heapChunksInUse();
  for (auto _ : state) {
    emuHostPollInput();
    emuHostUpdateSound();
    emuHostPcmRead(nullptr, read.data(), bytes);
    emuHostCopyPicture();
  }
  report(state, newsBefore, chunksBefore);
  benchmark::DoNotOptimize(read.data());
  emuHostShutdown();
  emuHostInit();
}
BENCHMARK(BM_HostFrameWithoutEmulation)->Unit(benchmark::kMicrosecond);

void BM_HostFrames(benchmark::State& state) {
  if (!hostUp()) {
    state.SkipWithError("the host did not start");
    return;
  }
  std::vector<uint8_t> read(emu::EMU_SAMPLE_BUFFER_BYTES);
  const uint64_t newsBefore = benchAllocations();
  const int32_t chunksBefore = heapChunksInUse();
  for (auto _ : state) {
    emuHostRunFrame();
    emuHostCopyPicture();
    emuHostUpdateSound();
    emuHostPcmRead(nullptr, read.data(), uint32_t(emuHostState().sampleCount) * 4);
  }
  report(state, newsBefore, chunksBefore);
  state.SetItemsProcessed(state.iterations()); // a counter too: after the count
  emuHostShutdown();
  emuHostInit();
}
BENCHMARK(BM_HostFrames)->Unit(benchmark::kMicrosecond);

// The engine pieces the host needs, and the ROM as a loose file under a scratch working
// folder ("ROMs\host_tone.bin" below the base folder).
void up() {
  char pattern[] = "/tmp/pellmora-host-bench-XXXXXX";
  if (const char* made = mkdtemp(pattern)) g_folder = made;
  std::error_code ec;
  if (g_folder.empty() || !fs::create_directories(g_folder + "/ROMs", ec) ||
      !fs::copy_file(std::string(HOST_TEST_ROM_DIR) + "/host_tone.bin", g_folder + "/ROMs/host_tone.bin", ec) ||
      chdir(g_folder.c_str()) != 0)
    std::fprintf(stderr, "host_bench: no scratch folder with the ROM (%s)\n", ec.message().c_str());
  filePoolInit();
  fileLockCreate();
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  settingsInit();
  audioManagerSetSinkChoice(manualNullSink);
  ClAudioManager::initialize();
  gameplayClock.dt = 1.0f / 60.0f;
  emuHostInit();
}

void down() {
  emuHostShutdown();
  ClAudioManager::shutdown();
  settingsShutdown();
  fileLockRelease();
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 96u << 20, 40u << 20, up, down); }
