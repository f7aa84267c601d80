// Game session data (see session.h): the shared records, the debounce counter, the start
// images read from the package, and the players' device slots.

#include "game/session/session.h"

#include <cstdio>
#include <cstring>

#include "emulator/console/machine.h"
#include "foundation/archive/archive.h"
#include "foundation/concurrency/lock.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "game/profile/profile.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "render/graphics_startup.h"

static_assert(GAME_START_IMAGE_MAX_BYTES == emu::STATE_MAX_BYTES, "the buffers hold the largest image the machine takes");

GameSession gameSession{};
GameSessionPairs gameSessionPairs{};
HdStageState hdStage{};
int32_t gamePlayerCount = 0;
int32_t controllerJoined[2] = {};
uint64_t previousControllerHandle[2] = {};
int32_t unlockedThisRun = 0;
PlatformMutex* gameSessionLock = nullptr;

namespace {

int32_t g_debounceFrames = 0;

// [0] one player, [1] two players.
GameStartImage g_images[2] = {};
constexpr const char* kImageNames[2] = {GAME_START_IMAGE_ONE_PLAYER, GAME_START_IMAGE_TWO_PLAYERS};
constexpr uint32_t kEntryAlignment = 16;

void freeImage(GameStartImage& image) {
  heapFree(HEAP_SYSTEM_SLOW, image.data);
  image = GameStartImage{};
}

// "<base>ROMs\<name>", normalised; false when it does not fit.
bool imagePath(const char* name, char* path, size_t size) {
  const int written = std::snprintf(path, size, "%sROMs\\%s", pathsBaseFolder(), name);
  if (written < 0 || size_t(written) >= size) return false;
  pathNormalise(path);
  return true;
}

// Reads one image into its buffer. The entry's own size decides: nothing over the
// buffer is read, and an image shorter than its layout flag asks for is not kept (the
// machine would refuse it at the game start).
void loadImage(GameStartImage& image, const char* name) {
  image.data = static_cast<uint8_t*>(heapAllocAligned(HEAP_SYSTEM_SLOW, GAME_START_IMAGE_MAX_BYTES, kEntryAlignment));
  if (!image.data) {
    std::fprintf(stderr, "Pellmora: no memory for the start state %s\n", name);
    return;
  }
  char path[ARCHIVE_PATH_CHARS];
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (!imagePath(name, path, sizeof path)) {
    std::fprintf(stderr, "Pellmora: no path fits the start state %s\n", name);
    return;
  }
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK) {
    std::fprintf(stderr, "Pellmora: the start state %s was not found\n", path);
    return;
  }
  const char* problem = nullptr;
  if (size > GAME_START_IMAGE_MAX_BYTES) {
    problem = "is larger than any machine state";
  } else if (!archiveEntryPrepare(entry, size, kEntryAlignment, HEAP_SYSTEM_SLOW) || archiveEntryRead(entry, size) != FILE_OK) {
    problem = "could not be read";
  } else {
    const size_t need = emu::emuStateImageBytes(static_cast<const uint8_t*>(entry->data), size);
    if (need == 0 || size < need) {
      problem = "is shorter than its layout";
    } else {
      std::memcpy(image.data, entry->data, size);
      image.size = size;
      image.valid = 1;
    }
  }
  archiveCloseEntry(entry);
  if (problem) std::fprintf(stderr, "Pellmora: the start state %s %s\n", path, problem);
}

void releaseImages() {
  for (GameStartImage& image : g_images) freeImage(image);
  gameSessionPairs.onePlayerStartState = nullptr;
}

// Stops an instance the session owns with its fade-out, releases it, and drops the
// audio manager's copy of it.
void stopInstance(AudioInstance& instance, AudioInstance& focusCopy) {
  if (!instance) return;
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  audioInstanceRelease(instance);
  if (focusCopy == instance) focusCopy = AudioInstance{};
  instance = AudioInstance{};
}

} // namespace

// [SECTION] Beside them

int32_t debounceFrames() { return g_debounceFrames; }
void debounceFramesSet(int32_t frames) { g_debounceFrames = frames > 0 ? frames : 0; }
void debounceFramesCountDown() {
  if (g_debounceFrames > 0) --g_debounceFrames;
}

// [SECTION] Start images

void gameLoadSessionData() {
  releaseImages();
  for (int32_t i = 0; i < 2; ++i) loadImage(g_images[i], kImageNames[i]);
  gameSessionPairs.onePlayerStartState = &g_images[0];
}

const GameStartImage* gameStartImageFor(int32_t players) {
  if (players != 1 && players != 2) return nullptr;
  const GameStartImage& image = g_images[players - 1];
  return image.valid ? &image : nullptr;
}

// [SECTION] Life cycle

void gameSessionAttachProfile(UserProfile* profile) {
  gameSessionPairs.profile = profile;
  gameSessionPairs.profileAfterVersion = profile ? reinterpret_cast<uint8_t*>(profile) + 4 : nullptr;
  // The bindings sit PROFILE_KEYS_AFTER_BYTE4 bytes after byte 4: the record's keys.
  inputSetKeyBindings(profile ? reinterpret_cast<const int32_t*>(gameSessionPairs.profileAfterVersion +
                                                                 PROFILE_KEYS_AFTER_BYTE4)
                              : nullptr);
}

void gameSessionLockCreate() {
  if (!gameSessionLock && !lockCreate(&gameSessionLock)) std::fprintf(stderr, "Pellmora: no lock for the session's events\n");
}

void gameReleaseSessionData() {
  releaseImages();
  // The movie frame texture (slot 9) is graphics start-up's; it goes here.
  graphicsFrameTextureRelease();
  stopInstance(gameSession.frontEndSoundEvent, ClAudioManager::focusInstances().movieSound);
  // The in-game music is the front end's to stop (gameStopInGameMusic); one still held
  // here at shut-down goes the same way.
  stopInstance(gameSession.inGameMusicEvent, ClAudioManager::focusInstances().inGameMusic);
  if (gameSessionLock) lockRelease(&gameSessionLock);
  UserProfile* const profile = gameSessionPairs.profile;
  uint8_t* const afterVersion = gameSessionPairs.profileAfterVersion;
  gameSession = GameSession{};
  gameSessionPairs = GameSessionPairs{};
  hdStage = HdStageState{};
  gameSessionPairs.profile = profile;
  gameSessionPairs.profileAfterVersion = afterVersion;
  g_debounceFrames = 0;
  gamePlayerCount = 0;
  std::memset(controllerJoined, 0, sizeof controllerJoined);
  std::memset(previousControllerHandle, 0, sizeof previousControllerHandle);
  unlockedThisRun = 0;
}

void gameStopInGameMusic() { stopInstance(gameSession.inGameMusicEvent, ClAudioManager::focusInstances().inGameMusic); }

// [SECTION] Players

int32_t gamePlayerInputSlot(int32_t player) {
  if (player != 0 && player != 1) return -1;
  const uint64_t handle = player == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle;
  if (handle == 0) return -1;
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot)
    if (inputSlots.type[slot] != INPUT_SLOT_NONE && inputSlots.handle[slot] == handle) return slot;
  return -1;
}
