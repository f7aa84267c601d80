// The emulator host's life cycle, ROM loading, frame, pads, picture and focus hooks (see
// emu_host.h). The sound stream and its queue are emu_host_sound.cpp.
//
// Transitions: emuHostInit (ready) -> emuHostStart (running) -> emuHostPause /
// emuHostResume (paused) -> emuHostShutdown (not ready). emuHostStart releases whatever
// it took when any step fails, so "running" always means a started machine.

#include "game/host/emu_host.h"

#include <cstdio>
#include <cstring>

#include "emulator/console/emu_config.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text.h"
#include "game/app/trace.h"
#include "game/host/emu_host_internal.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"

EmuHostPadRow emuHostPadRows[2] = {{-1, {}}, {-1, {}}};

namespace {

EmuHostState g_host{};
EmuHostPictureTarget g_pictureTarget{};
int32_t (*g_pausedByMenu)() = nullptr;
int32_t (*g_heldByFrontEnd)() = nullptr;

constexpr uint32_t kRomAlignment = 16;

// The press order of a row: A, B, C, Start, Up, Down, Left, Right.
constexpr uint32_t kPressOrder[emu::EMU_PAD_BUTTONS] = {5, 6, 7, 4, 0, 1, 2, 3};
constexpr uint32_t kStartButton = 4;

void* allocHost(size_t bytes) { return heapAllocAligned(HEAP_SYSTEM_SLOW, bytes, 16); }
void freeHost(void* block) { heapFree(HEAP_SYSTEM_SLOW, block); }

// A ROM name from the project settings names a file below the ROM folder: no absolute
// path, no drive, no ".." part.
bool romNameAllowed(const char* name) {
  if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
  const char* part = name;
  for (const char* c = name;; ++c) {
    if (*c == '/' || *c == '\\' || *c == 0) {
      if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*c == 0) break;
      part = c + 1;
    }
  }
  return true;
}

// The ROM path into g_host.romPath; false when the whole would not fit (cut, it would
// name another file).
bool buildRomPath(const char* name) {
  char* path = g_host.romPath;
  std::memset(path, 0, sizeof g_host.romPath);
  const int written = std::snprintf(path, sizeof g_host.romPath, "%sROMs\\%s.bin", pathsBaseFolder(), name);
  if (written < 0 || written >= EMU_HOST_ROM_PATH_CHARS) {
    path[0] = 0;
    return false;
  }
  pathNormalise(path);
  return true;
}

// Reads the ROM into a copy of its own. False, with nothing kept, on any failure.
bool loadRom(const char* name) {
  if (!romNameAllowed(name) || !buildRomPath(name)) {
    std::fprintf(stderr, "Pellmora: the ROM name \"%s\" is not usable\n", name ? name : "");
    return false;
  }
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(g_host.romPath, &size, &entry) != FILE_OK) {
    std::fprintf(stderr, "Pellmora: the ROM %s was not found\n", g_host.romPath);
    return false;
  }
  bool ok = archiveEntryPrepare(entry, size, kRomAlignment, HEAP_SYSTEM_SLOW) && archiveEntryRead(entry, size) == FILE_OK;
  // The machine uses at most EMU_ROM_MAX_BYTES; a copy of more would never be read.
  const uint32_t used = size < uint32_t(emu::EMU_ROM_MAX_BYTES) ? size : uint32_t(emu::EMU_ROM_MAX_BYTES);
  if (ok) {
    g_host.rom = static_cast<uint8_t*>(allocHost(used));
    ok = g_host.rom != nullptr;
    if (ok) {
      std::memcpy(g_host.rom, entry->data, used);
      g_host.romSize = static_cast<int32_t>(used);
    }
  }
  archiveCloseEntry(entry);
  if (!ok) std::fprintf(stderr, "Pellmora: the ROM %s could not be read\n", g_host.romPath);
  return ok;
}

// Everything a start takes, given back. The machine is stopped first, and then made to
// forget its load: it points at the buffers, and a restore into a stopped machine would
// still clear the picture buffer.
void releaseMachine() {
  emu::emuStop();
  emu::emuLoadRom(nullptr);
  emu::emuSetInputCallback(nullptr);
  emu::emuSetSpriteLineCallback(nullptr);
  emu::emuSetLine0Callback(nullptr);
  emuHostReleaseSound();
  freeHost(g_host.sampleBuffer);
  g_host.sampleBuffer = nullptr;
  freeHost(g_host.picture);
  g_host.picture = nullptr;
  freeHost(g_host.rom);
  g_host.rom = nullptr;
  g_host.romSize = 0;
  g_host.romPath[0] = 0;
  g_host.running = 0;
  g_host.paused = 0;
  g_host.inputHold = 0;
  g_host.pictureHold = 0;
  g_host.soundPaused = 0;
  g_host.sampleCount = 0;
}

void installFocusHooks() {
  AudioHostFocusHooks hooks;
  hooks.running = emuHostRunning;
  hooks.pausedByMenu = g_pausedByMenu;
  hooks.heldByFrontEnd = g_heldByFrontEnd;
  hooks.pause = emuHostPause;
  hooks.resume = emuHostResume;
  ClAudioManager::setHostFocusHooks(hooks);
}

} // namespace

EmuHostState& emuHostState() { return g_host; }

// [SECTION] Life cycle

int32_t emuHostInit() {
  if (g_host.ready) return 1;
  const float soundVolume = emuHostSoundVolume;
  g_host = EmuHostState{};
  g_host.streamVolume = 1.0f;
  g_host.lastSoundVolume = soundVolume;
  g_host.sentVolume = -1.0f;
  g_host.ready = 1;
  installFocusHooks();
  return 1;
}

void emuHostShutdown() {
  if (!g_host.ready) return;
  if (g_host.running) releaseMachine();
  ClAudioManager::setHostFocusHooks(AudioHostFocusHooks{});
  g_host.ready = 0;
}

int32_t emuHostStart(const char* romName) {
  if (!g_host.ready) return 0;
  if (g_host.running) return 1;
  if (!loadRom(romName)) return 0;
  g_host.picture = static_cast<uint8_t*>(allocHost(emu::EMU_FRAME_BUFFER_BYTES));
  g_host.sampleBuffer = static_cast<int16_t*>(allocHost(emu::EMU_SAMPLE_BUFFER_BYTES));
  if (!g_host.picture || !g_host.sampleBuffer || !emuHostCreateSoundQueue()) {
    std::fprintf(stderr, "Pellmora: no memory for the emulated machine's buffers\n");
    releaseMachine();
    return 0;
  }
  std::memset(g_host.picture, 0, emu::EMU_FRAME_BUFFER_BYTES);
  std::memset(g_host.sampleBuffer, 0, emu::EMU_SAMPLE_BUFFER_BYTES);
  emu::emuSetSpriteLineCallback(emu::emuNopSpriteLine);
  emu::emuSetLine0Callback(emu::emuNopLine0);
  emu::emuSetInputCallback(emuHostPollInput);
  g_host.startDelay = EMU_HOST_START_DELAY;
  g_host.streamStarted = 0;
  g_host.width = 0;
  g_host.height = 0;
  g_host.streamVolume = emuHostSoundVolume * ClAudioManager::globalGain();
  g_host.lastSoundVolume = emuHostSoundVolume;
  emuHostCreateSoundStream();

  emu::EmuInitArgs args{};
  args.inputMode = 0; // one pad per port: pad 0 on port 1, pad 4 on port 2
  args.frameBuffer = g_host.picture;
  args.sampleBuffer = g_host.sampleBuffer;
  args.romData = g_host.rom;
  args.romSize = g_host.romSize;
  emu::emuLoadRom(&args);
  if (!emu::emuIsRunning()) {
    std::fprintf(stderr, "Pellmora: the ROM %s is not a cartridge the machine can run\n", g_host.romPath);
    releaseMachine();
    return 0;
  }
  g_host.running = 1;
  appTrace("emu", "start");
  return 1;
}

int32_t emuHostReset() {
  if (!g_host.running) return 0;
  emu::EmuInitArgs args{};
  args.inputMode = 0;
  args.frameBuffer = g_host.picture;
  args.sampleBuffer = g_host.sampleBuffer;
  args.romData = g_host.rom;
  args.romSize = g_host.romSize;
  emu::emuLoadRom(&args);
  if (!emu::emuIsRunning()) {
    std::fprintf(stderr, "Pellmora: the ROM %s did not start again after a reset\n", g_host.romPath);
    releaseMachine();
    return 0;
  }
  emuHostFlushSound();
  appTrace("emu", "reset");
  return 1;
}

int32_t emuHostLoadState(const void* image, uint32_t size) {
  if (!g_host.running) return 0;
  if (!emu::emuLoadState(image, size)) return 0;
  emuHostFlushSound();
  return 1;
}

void emuHostPause() {
  if (!g_host.ready || !g_host.running || g_host.paused) return;
  g_host.inputHold = 1;
  g_host.pictureHold = 1;
  if (!g_host.soundPaused) {
    emuHostSetChannelPaused(1);
    g_host.soundPaused = 1;
  }
  g_host.paused = 1;
  appTrace("emu", "pause");
}

void emuHostResume() {
  if (!g_host.ready || !g_host.running || !g_host.paused) return;
  g_host.inputHold = 0;
  g_host.pictureHold = 0;
  if (g_host.soundPaused) {
    emuHostSetChannelPaused(0);
    g_host.soundPaused = 0;
  }
  g_host.paused = 0;
  appTrace("emu", "resume");
}

int32_t emuHostReady() { return g_host.ready; }
int32_t emuHostRunning() { return g_host.running; }
int32_t emuHostPaused() { return g_host.paused; }

// [SECTION] Frame

void emuHostRunFrame() {
  if (!g_host.ready || g_host.paused) return;
  ++g_host.frameCounter;
  if (!g_host.running) return;
  emu::emuRunFrame(&g_host.width, &g_host.height, &g_host.sampleCount);
  ++g_host.framesRun;
}

uint32_t emuHostFrameCounter() { return g_host.frameCounter; }
void emuHostSetFrameCounter(uint32_t frames) { g_host.frameCounter = frames; }
int32_t emuHostPictureWidth() { return g_host.width; }
int32_t emuHostPictureHeight() { return g_host.height; }

void emuHostSetPictureTarget(const EmuHostPictureTarget* target) {
  g_pictureTarget = target && target->lock ? *target : EmuHostPictureTarget{};
}

void emuHostCopyPicture() {
  if (!g_host.running || g_host.pictureHold || !g_host.picture || !g_pictureTarget.lock) return;
  int32_t pitch = 0;
  auto* texels = static_cast<uint8_t*>(g_pictureTarget.lock(g_pictureTarget.user, &pitch));
  if (!texels) return;
  const int32_t step = pitch & ~3;
  if (step >= emu::EMU_BITMAP_PITCH) {
    const uint8_t* from = g_host.picture;
    for (int32_t row = 0; row < emu::EMU_BITMAP_HEIGHT; ++row) {
      std::memcpy(texels + static_cast<size_t>(row) * static_cast<size_t>(step), from, emu::EMU_BITMAP_PITCH);
      from += emu::EMU_BITMAP_PITCH;
    }
  }
  if (g_pictureTarget.unlock) g_pictureTarget.unlock(g_pictureTarget.user);
}

// [SECTION] Pads

void emuHostBridgePads() {
  // Player 1 takes pad 0 when he has a device; whoever comes next takes pad 4. So with
  // player 1 unassigned, player 2 drives pad 0.
  int32_t pad = 0;
  for (int32_t player = 0; player < 2; ++player) {
    EmuHostPadRow& row = emuHostPadRows[player];
    const int32_t slot = gamePlayerInputSlot(player);
    if (slot < 0) {
      row.pad = -1;
      continue;
    }
    row.pad = pad;
    for (const EmuHostPadAction& m : kEmuHostPadActions)
      row.held[m.button] = inputActionValue(slot, m.action) > INPUT_PRESS_THRESHOLD ? 1 : 0;
    pad = 4;
  }
}

void emuHostPollInput() {
  // While debounced or held the pads keep their last buttons.
  if (!g_host.running || debounceFrames() > 0 || g_host.inputHold) return;
  emuHostBridgePads();
  for (const EmuHostPadRow& row : emuHostPadRows) {
    if (row.pad < 0 || row.pad >= emu::EMU_PAD_SLOTS) continue;
    for (uint32_t button : kPressOrder) {
      if (row.held[button]) {
        if (button != kStartButton) emu::emuPadPress(row.pad, button);
      } else {
        emu::emuPadRelease(row.pad, button);
      }
    }
  }
}

// [SECTION] Focus

void emuHostSetFocusHolds(int32_t (*pausedByMenu)(), int32_t (*heldByFrontEnd)()) {
  g_pausedByMenu = pausedByMenu;
  g_heldByFrontEnd = heldByFrontEnd;
  if (g_host.ready) installFocusHooks();
}
