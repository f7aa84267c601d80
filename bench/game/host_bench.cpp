// The emulator host per frame, with the audio engine up over a null sink, a picture
// target installed and both players on controller slots holding buttons:
//  - BM_HostFrameWithoutEmulation: the host's own part of a frame (the pad bridge from
//    the players' actions into the pads, the sound update with its block into the queue,
//    the mixer's read of one frame's bytes, the picture copy), the machine not stepped,
//    over the host test program (tests/roms/m68k/host). Reports heap allocations per
//    frame: operator new and heap 4's chunks.
//  - BM_HostFrames: whole host frames (the emulated frame included) over the host test
//    program; items per second is host frames per second on this core.
//  - BM_HostFramesDemoCartridge: whole host frames of the demo cartridge in play, from
//    its one-player start state, player 1 walking right and tapping A.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/memory_bench_main.h"
#include "content/cartridge/mailbox.h"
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
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/input.h"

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

constexpr int32_t kPlayer1Slot = 1;
constexpr int32_t kPlayer2Slot = 2;

void seat(int32_t slot, uint64_t handle) {
  inputSlots.handle[slot] = handle;
  inputSlots.type[slot] = INPUT_SLOT_CONTROLLER;
  inputSlots.connected[slot] = 1;
}
void hold(int32_t slot, int32_t action, bool on) {
  inputActionArrays[slot][action].frame[inputFrameIndex] = on ? 1.0f : 0.0f;
}

// A started host with both players holding buttons and the stream playing.
bool hostUp(const char* rom) {
  if (!emuHostStart(rom)) return false;
  seat(kPlayer1Slot, 0x101);
  seat(kPlayer2Slot, 0x102);
  gameSessionPairs.player1ControllerHandle = 0x101;
  gameSessionPairs.player2ControllerHandle = 0x102;
  for (int32_t action : {ACTION_GAME_RIGHT, ACTION_GAME_DOWN}) hold(kPlayer1Slot, action, true);
  for (int32_t action : {ACTION_GAME_DOWN, ACTION_GAME_B, ACTION_GAME_C}) hold(kPlayer2Slot, action, true);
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
  if (!hostUp("host_tone")) {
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
  if (!hostUp("host_tone")) {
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

void BM_HostFramesDemoCartridge(benchmark::State& state) {
  const GameStartImage* image = gameStartImageFor(1);
  if (!hostUp("pellmora_demo") || !image || !emuHostLoadState(image->data, image->size)) {
    state.SkipWithError("the demo cartridge did not start from its one-player state");
    return;
  }
  std::vector<uint8_t> read(emu::EMU_SAMPLE_BUFFER_BYTES);
  hold(kPlayer1Slot, ACTION_GAME_DOWN, false);
  uint64_t frame = 0;
  for (auto _ : state) {
    // Walking right through the waves, A tapped every fourth frame.
    hold(kPlayer1Slot, ACTION_GAME_A, (++frame & 7) < 4);
    emuHostRunFrame();
    emuHostCopyPicture();
    emuHostUpdateSound();
    emuHostPcmRead(nullptr, read.data(), uint32_t(emuHostState().sampleCount) * 4);
  }
  // The cartridge's fault word: 0 unless the 68000 took an error vector.
  const uint8_t* mail = emu::emuGetWorkRam() + ((MB_BASE + MB_FAULT) & 0xFFFF);
  state.counters["fault"] = mail[0] | mail[1] << 8;
  state.SetItemsProcessed(state.iterations());
  emuHostShutdown();
  emuHostInit();
}
BENCHMARK(BM_HostFramesDemoCartridge)->Unit(benchmark::kMicrosecond);

// The engine pieces the host needs, and the ROMs and the start state as loose files
// under a scratch working folder ("ROMs\host_tone.bin" and so on below the base folder).
void up() {
  char pattern[] = "/tmp/pellmora-host-bench-XXXXXX";
  if (const char* made = mkdtemp(pattern)) g_folder = made;
  std::error_code ec;
  if (g_folder.empty() || !fs::create_directories(g_folder + "/ROMs", ec) ||
      !fs::copy_file(std::string(HOST_TEST_ROM_DIR) + "/host_tone.bin", g_folder + "/ROMs/host_tone.bin", ec) ||
      !fs::copy_file(PELLMORA_DEMO_ROM, g_folder + "/ROMs/pellmora_demo.bin", ec) ||
      !fs::copy_file(PELLMORA_START_STATE_1P, g_folder + "/ROMs/" + GAME_START_IMAGE_ONE_PLAYER, ec) ||
      chdir(g_folder.c_str()) != 0)
    std::fprintf(stderr, "host_bench: no scratch folder with the ROMs (%s)\n", ec.message().c_str());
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
  inputInitialize();
  gameLoadSessionData();
  emuHostInit();
}

void down() {
  emuHostShutdown();
  gameReleaseSessionData();
  inputShutdown();
  ClAudioManager::shutdown();
  settingsShutdown();
  fileLockRelease();
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 96u << 20, 40u << 20, up, down); }
