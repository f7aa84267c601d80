// One FrontEnd tick's game-flow work, headless, without the renderer: the debounce, the
// controller tracking and lights, the prompt device, the menu auto-repeat, the emulated
// frame with its picture copy and sound, the in-game state update (the stand-in until the
// HD frame is installed) and the UI tick with the screen's callbacks, over the game
// layout and the real registrar.
//  - BM_FrontEndTickMainMenu: "MainMenu" shown, the keyboard and a pad connected, Down
//    held on the pad (the auto-repeat and the grid run).
//  - BM_FrontEndTickInGame: "InGame" of a one-player game on the demo cartridge started
//    by the game start, player 1 walking right.
// Both report operator-new calls and heap-4 chunks per tick after a second of warm-up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "frontend/callback_registry.h"
#include "frontend/screens.h"
#include "game/app/frame.h"
#include "game/host/emu_host.h"
#include "game/modes/game_modes.h"
#include "game/modes/game_modes_internal.h"
#include "game/modes/hd_frame_hooks.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/input.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"

namespace {

namespace fs = std::filesystem;
std::string g_folder;
std::vector<uint8_t> g_picture(size_t(1280) * 240);
void* pictureLock(void*, int32_t* pitch) {
  *pitch = 1280;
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

void seat(int32_t slot, int32_t type, uint64_t handle) {
  inputSlots.handle[slot] = handle;
  inputSlots.type[slot] = type;
  inputSlots.connected[slot] = 1;
}

// The FrontEnd tick without the sprite frame and its hand-over to the render thread.
void tick() {
  debounceFramesCountDown();
  inputTrackLastDeviceKind();
  frontEndTrackControllers();
  frontEndUpdatePromptDevice();
  menuAutoRepeatHorizontal();
  menuAutoRepeatVertical();
  const bool inGame = frontEndScreenShown("InGame") != 0;
  if (inGame) hdCallDrawInGame();
  emuHostRunFrame();
  emuHostCopyPicture();
  emuHostUpdateSound();
  if (inGame) hdCallUpdateInGame();
  uiTick();
}

void run(benchmark::State& state, int32_t holdSlot, int32_t holdAction) {
  auto frame = [&] {
    inputFrameIndex ^= 1;
    inputClearActionFrame();
    inputActionAdd(holdSlot, holdAction, 1.0f);
    tick();
  };
  for (int i = 0; i < 60; ++i) frame(); // the first second
  const uint64_t news = benchAllocations();
  const int32_t chunks = heapChunksInUse();
  for (auto _ : state) frame();
  state.counters["new_per_tick"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - news), benchmark::Counter::kAvgIterations);
  state.counters["heap4_chunks_delta"] = static_cast<double>(heapChunksInUse() - chunks);
}

void BM_FrontEndTickMainMenu(benchmark::State& state) {
  seat(0, INPUT_SLOT_KEYBOARD, INPUT_HANDLE_ALL);
  seat(1, INPUT_SLOT_CONTROLLER, 0x201);
  if (!uiSwitchTopLevel("MainMenu")) {
    state.SkipWithError("the game layout has no main menu");
    return;
  }
  run(state, 1, ACTION_DOWN);
}
BENCHMARK(BM_FrontEndTickMainMenu)->Unit(benchmark::kMicrosecond);

void BM_FrontEndTickInGame(benchmark::State& state) {
  seat(0, INPUT_SLOT_KEYBOARD, INPUT_HANDLE_ALL);
  gamePlayerCount = 1;
  gameSessionPairs.player1ControllerHandle = INPUT_HANDLE_ALL;
  gameSession.player1Character = 1;
  static const EmuHostPictureTarget target{pictureLock, pictureUnlock, nullptr};
  emuHostSetPictureTarget(&target);
  if (!charSelectStartGame() || !frontEndScreenShown("InGame")) {
    state.SkipWithError("the game did not start on the demo cartridge");
    return;
  }
  run(state, 0, ACTION_GAME_RIGHT);
  state.counters["frame_counter"] = emuHostFrameCounter();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrontEndTickInGame)->Unit(benchmark::kMicrosecond);

// The game layout, the demo cartridge and its start state as loose files below a scratch
// working folder; the engine pieces the front end needs.
void up() {
  char pattern[] = "/tmp/pellmora-frontend-bench-XXXXXX";
  if (const char* made = mkdtemp(pattern)) g_folder = made;
  std::error_code ec;
  if (g_folder.empty() || !fs::create_directories(g_folder + "/ROMs", ec) || !fs::create_directories(g_folder + "/UI", ec) ||
      !fs::copy_file(PELLMORA_GAME_LAYOUT, g_folder + "/UI/ZV_TheGame.eui", ec) ||
      !fs::copy_file(PELLMORA_DEMO_ROM, g_folder + "/ROMs/__O__.bin", ec) ||
      !fs::copy_file(PELLMORA_START_STATE_1P, g_folder + "/ROMs/" + GAME_START_IMAGE_ONE_PLAYER, ec) ||
      chdir(g_folder.c_str()) != 0)
    std::fprintf(stderr, "frontend_tick_bench: no scratch folder with the content (%s)\n", ec.message().c_str());
  filePoolInit();
  fileLockCreate();
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  settingsInit();
  audioManagerSetSinkChoice(manualNullSink);
  ClAudioManager::initialize();
  ClAudioManager::resumeForFocusGain();
  gameplayClock.dt = systemClock.dt = 1.0f / 60.0f;
  inputInitialize();
  profileCreateDefault();
  gameSessionAttachProfile(userProfile);
  gameLoadSessionData();
  uiSetDebugSink([](const char*) {});
  uiSetCallbackRegistrar(uiRegisterAllCallbacks);
  uiInit();
  if (!uiLoadGameLayout()) std::fprintf(stderr, "frontend_tick_bench: the game layout did not load\n");
  uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
  emuHostInit();
}

void down() {
  emuHostShutdown();
  uiShutdown();
  uiSetCallbackRegistrar(nullptr);
  gameReleaseSessionData();
  gameSessionAttachProfile(nullptr);
  profileFree();
  inputShutdown();
  ClAudioManager::shutdown();
  settingsShutdown();
  fileLockRelease();
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 96u << 20, 40u << 20, up, down); }
