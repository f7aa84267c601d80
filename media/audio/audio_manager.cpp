// The audio manager over our audio engine (see audio_manager.h).
//
// State: not ready -> ready (initialize) -> not ready (shutdown). Banks bind the master
// bus and the groups' handles as they load; shutdown clears them with the engine.
// Focus: has focus -> lost (pauseForFocusLoss) -> has focus (resumeForFocusGain); a
// repeated call in the same state only sets the flags.

#include "media/audio/audio_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "media/audio/audio_manager_internal.h"
#include "platform/fatal.h"
#include "foundation/debug/miss_report.h"

namespace {

// One row per volume group, indexed like ManagerState::groups. An empty vcaPath means the group
// never gets a VCA: bindHandles skips it, and applyVolumes then only clamps its stored volume.
struct VolumeGroupRow {
  const char* name;
  const char* vcaPath;
};

// Rows 4 and 5 are "EXTRA 2" and "EXTRA 1", in that order.
constexpr VolumeGroupRow kGroupRows[AUDIO_VOLUME_GROUP_COUNT] = {
    {"Master Volume", "vca:/Master"}, {"Music Main Volume", "vca:/Music"}, {"SFX Main Volume", "vca:/SFX"},
    {"Voice Main Volume", "vca:/Voice"}, {"EXTRA 2", ""}, {"EXTRA 1", ""}, {"EXTRA 3", ""}, {"EXTRA 4", ""},
    {"EXTRA 5", ""}, {"EXTRA 6", ""}};
static_assert(sizeof(kGroupRows) / sizeof(kGroupRows[0]) == AUDIO_VOLUME_GROUP_COUNT);

constexpr size_t kPoolAlignment = 32;
constexpr uint32_t kBankAlignment = 32;
constexpr char kEventPrefix[] = "event:/";

// All of the manager's mutable state, in one static instance. The bus, bank and VCA pointers are
// borrowed from the engine and are valid only while ready is 1; the pool is owned here and must
// outlive the engine that runs in it.
struct ManagerState {
  int32_t ready = 0;
  void* pool = nullptr;
  AudioBus* masterBus = nullptr;
  // The only bank createEventInstance searches. bindHandles moves it to each newly loaded bank as
  // soon as any loaded bank has a bus with a path, so the load order decides which events can be
  // found.
  AudioBank* fallbackBank = nullptr;
  float globalGain = 1.0f;
  // Frames left to skip before the next engine update; update counts it down and refills it from
  // updateSkipReload.
  int32_t updateSkip = 0;
  int32_t updateSkipReload = 0; // 0: the engine updates every frame
  VolumeGroup groups[AUDIO_VOLUME_GROUP_COUNT];
  // Focus.
  int32_t windowHasFocus = 0; // set by the first activation
  int32_t keyboardIgnore = 0;
  // Kept apart from windowHasFocus, which starts at 0 and can be cleared on its own. Only this
  // flag decides whether there is something to pause or resume.
  int32_t focusLost = 0;
  float keptMovieVolume = 1.0f;
  AudioFocusInstances focus;
  AudioHostFocusHooks host;

  ManagerState() { resetGroups(); }

  // The memset leaves busPath empty and both handles null, so a group matches no bus until its
  // busPath is filled in. It also discards volumes set earlier, which is why volumes have to be
  // set after initialize.
  void resetGroups() {
    for (int32_t i = 0; i < AUDIO_VOLUME_GROUP_COUNT; ++i) {
      VolumeGroup& g = groups[i];
      std::memset(&g, 0, sizeof(g));
      std::snprintf(g.name, sizeof(g.name), "%s", kGroupRows[i].name);
      std::snprintf(g.vcaPath, sizeof(g.vcaPath), "%s", kGroupRows[i].vcaPath);
      g.volume = 1.0f;
      g.fadeFactor = 1.0f;
    }
  }
};

ManagerState g_audio;
// Outside the state: it survives initialize and shutdown.
ClAudioManager::PlayObserver g_playObserver = nullptr;

float clampUnit(float v) {
  if (!(v > 0.0f)) return 0.0f; // NaN and below
  return v < 1.0f ? v : 1.0f;
}

// "event:/" + name into out (AUDIO_PATH_CHARS); false when it would not fit whole.
bool eventPath(const char* name, char* out) {
  if (!name) return false;
  // The prefix has 7 characters without its terminator. A 760-character name gives 767, which fits
  // in 768 with the terminator; 761 gives 768 and is refused.
  const size_t length = sizeof(kEventPrefix) - 1 + std::strlen(name);
  if (length >= static_cast<size_t>(AUDIO_PATH_CHARS)) return false;
  std::snprintf(out, AUDIO_PATH_CHARS, "%s%s", kEventPrefix, name);
  return true;
}

// The bus and VCA passes after a load.
void bindHandles(AudioBank* loaded) {
  // Walks every loaded bank, not just the new one, so a group still without a bus can also pick
  // one up from a bank loaded earlier.
  for (int32_t b = 0; b < audioBankCount(); ++b) {
    const AudioBank* bank = audioBankAt(b);
    for (int32_t i = 0; i < audioBankBusCount(bank); ++i) {
      AudioBus* bus = audioBankBus(bank, i);
      const char* path = audioBusPath(bus);
      if (!*path) continue;
      g_audio.fallbackBank = loaded; // the bank just loaded, not the bus's own
      for (VolumeGroup& g : g_audio.groups) {
        // The first match wins: a group that already has a bus keeps it through later loads.
        if (!g.bus && g.busPath[0] && audioPathEquals(g.busPath, path)) g.bus = bus;
      }
      // Unlike the groups, the master bus has no check for an earlier handle, so the last bank
      // with a "bus:/" bus supplies it.
      if (audioPathEquals(path, "bus:/")) g_audio.masterBus = bus;
    }
  }
  for (VolumeGroup& g : g_audio.groups) {
    if (!g.vcaPath[0]) continue;
    if (AudioVca* vca = audioGetVca(g.vcaPath); vca && !g.vca) g.vca = vca;
  }
}

} // namespace

// Calling it again while ready returns 1 and leaves volumes and handles alone. A failed start
// leaves ready at 0 and no pool, so it can be tried again.
int32_t ClAudioManager::initialize() {
  if (g_audio.ready) return 1;
  g_audio.resetGroups(); // every row starts at volume 1 with no handles
  // The setting is read only here. It takes effect when applyVolumes writes the gain to the master
  // bus, so changing it later needs a new start-up.
  g_audio.globalGain = settingsGetInt("AUDIO_MUTE_ALL", 0) >= 1 ? 0.0f : 1.0f;
  // Preset to the memory error so that a failed allocation takes the same failure branch as an
  // engine that refuses to start.
  int32_t result = AUDIO_ERR_MEMORY;
  g_audio.pool = heapAllocAligned(HEAP_AUDIO, AUDIO_MEMORY_BYTES, kPoolAlignment);
  if (g_audio.pool) {
    AudioEngineConfig config;
    config.memory = g_audio.pool;
    config.memoryBytes = AUDIO_MEMORY_BYTES;
    config.sink = audioManagerSinkChoice();
    result = audioEngineInit(&config);
  }
  if (result != AUDIO_OK) {
    heapFree(HEAP_AUDIO, g_audio.pool);
    g_audio.pool = nullptr;
    char text[256];
    std::snprintf(text, sizeof(text),
                  "There was an error initializing the AUDIO system -> [0x%08X].\n\nNo audio will be output.",
                  static_cast<uint32_t>(result));
    platformFatalMessage(text, "Audio initialization error");
    return 0;
  }
  // Zero makes the first update after start-up reach the engine at once.
  g_audio.updateSkip = 0;
  g_audio.ready = 1;
  return 1;
}

void ClAudioManager::update() {
  if (!g_audio.ready) return;
  for (VolumeGroup& g : g_audio.groups) g.fadeFactor = 1.0f;
  // With a reload of 0 the engine runs every frame. With a reload of 2 it runs on frame 0, counts
  // 2, 1, 0 over the next two frames and runs again on frame 3.
  if (g_audio.updateSkip == 0) {
    audioEngineUpdate();
    g_audio.updateSkip = g_audio.updateSkipReload;
  } else {
    --g_audio.updateSkip;
  }
}

int32_t ClAudioManager::shutdown() {
  if (!g_audio.ready) return 1;
  // The engine has to stop before its pool is freed, because it works inside that memory.
  audioEngineShutdown(); // unloads every bank
  heapFree(HEAP_AUDIO, g_audio.pool);
  g_audio.pool = nullptr;
  g_audio.masterBus = nullptr;
  g_audio.fallbackBank = nullptr;
  // The handles died with the engine; a later start-up binds them again.
  for (VolumeGroup& g : g_audio.groups) {
    g.bus = nullptr;
    g.vca = nullptr;
  }
  // Forgets the stored instances so that later focus changes don't touch handles of a stopped
  // engine. The focus flags, the host hooks and the group volumes stay as they are.
  g_audio.focus = AudioFocusInstances{};
  g_audio.ready = 0;
  return 1;
}

int32_t ClAudioManager::loadMetadataContainer(const char* name) {
  if (!g_audio.ready || !name) return 0;
  char path[PATHS_TEXT_CHARS];
  const int written = std::snprintf(path, sizeof(path), "%sAudio/%s.bank", pathsBaseFolder(), name);
  // A truncated path could name another file, so it is refused before the archive is opened.
  if (written < 0 || written >= static_cast<int>(sizeof(path))) return 0;
  pathNormalise(path);
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK) return 0;
  // The read runs only if the preparation succeeded. The entry is open by now, so both failures
  // must close it.
  if (!archiveEntryPrepare(entry, size, kBankAlignment, HEAP_AUDIO) || archiveEntryRead(entry, size) != FILE_OK) {
    archiveCloseEntry(entry);
    return 0;
  }
  AudioBank* bank = nullptr;
  const int32_t loaded = audioBankLoadMemory(entry->data, size, &bank); // the engine copies
  archiveCloseEntry(entry);
  if (loaded != AUDIO_OK) {
    // Refused banks leave their events silent; say which file, or nobody can tell why.
    std::fprintf(stderr, "audio: the bank %s was refused (error %d); its events stay silent\n", path,
                 static_cast<int>(loaded));
    return 0;
  }
  // Runs only for an accepted bank, so a refused one changes neither the fallback bank nor any
  // handle.
  bindHandles(bank);
  return 1;
}

// Compares the path with each event of the fallback bank in turn and creates an instance of the
// first match. Every failure returns the default instance, which tests as false; the pointer list
// is temporary and is freed on both outcomes of the search.
AudioInstance ClAudioManager::createEventInstance(const char* path) {
  AudioInstance instance;
  if (!g_audio.ready || !path || !g_audio.fallbackBank) return instance;
  const int32_t count = audioBankEventCount(g_audio.fallbackBank);
  // Also keeps a negative count out of the size calculation below, where it would turn into a huge
  // unsigned value.
  if (count <= 0) return instance;
  auto** events = static_cast<AudioEventDescription**>(heapAlloc(HEAP_AUDIO, sizeof(AudioEventDescription*) * count));
  if (!events) return instance;
  for (int32_t i = 0; i < count; ++i) events[i] = audioBankEvent(g_audio.fallbackBank, i);
  for (int32_t i = 0; i < count; ++i) {
    if (audioPathEquals(audioEventPath(events[i]), path)) {
      audioEventCreateInstance(events[i], &instance);
      break;
    }
  }
  heapFree(HEAP_AUDIO, events);
  return instance;
}

void ClAudioManager::playEventOneShot(const char* name) {
  char path[AUDIO_PATH_CHARS];
  if (!g_audio.ready || !eventPath(name, path)) return;
  const AudioInstance instance = createEventInstance(path);
  if (!instance) return missReport(MISS_EVENT, name);
  // The instance is released whether or not the start worked, since no caller gets a handle to do
  // it. A failed start is not reported as a miss; it only keeps the observer from being called.
  const bool started = audioInstanceStart(instance) == AUDIO_OK;
  audioInstanceRelease(instance);
  if (started && g_playObserver) g_playObserver(name);
}

AudioInstance ClAudioManager::startEventInstance(const char* name) {
  char path[AUDIO_PATH_CHARS];
  if (!g_audio.ready || !eventPath(name, path)) return AudioInstance{};
  const AudioInstance instance = createEventInstance(path);
  if (!instance) {
    missReport(MISS_EVENT, name);
    return instance;
  }
  // On a failed start the instance is released here, so a caller receives either a started
  // instance it must release or an empty one.
  if (audioInstanceStart(instance) != AUDIO_OK) {
    audioInstanceRelease(instance);
    return AudioInstance{};
  }
  if (g_playObserver) g_playObserver(name);
  return instance;
}

void ClAudioManager::setPlayObserver(PlayObserver observer) { g_playObserver = observer; }

void ClAudioManager::playCue(const char* name) {
  // No cue bank or container is ever loaded: the lookup finds nothing.
  if (name) static_cast<void>(nameHash(name));
}

// Pushes the stored gain and volumes to the engine. Changing a VolumeGroup is not heard until this
// runs, and it needs the master bus that bindHandles finds.
int32_t ClAudioManager::applyVolumes() {
  if (!g_audio.ready || !g_audio.masterBus) return 0;
  audioBusSetVolume(g_audio.masterBus, g_audio.globalGain);
  // Group 0's VCA keeps the bank's level: the master bus carries the gain instead.
  for (int32_t i = 1; i < AUDIO_VOLUME_GROUP_COUNT; ++i) {
    VolumeGroup& g = g_audio.groups[i];
    // The clamped value is written back, so a stored 1.4 reads as 1.0 afterwards, even for a group
    // without a VCA.
    g.volume = clampUnit(g.volume); // the volumes come from the profile file
    if (g.vca) audioVcaSetVolume(g.vca, g.volume);
  }
  return 1;
}

// Pauses the music, mutes the movie sound and then pauses the host. The host part runs even when
// the audio engine is not ready.
void ClAudioManager::pauseForFocusLoss() {
  g_audio.windowHasFocus = 0;
  g_audio.keyboardIgnore = 1;
  if (g_audio.focusLost) return; // the second of deactivation and minimise
  g_audio.focusLost = 1;
  if (g_audio.ready) {
    AudioFocusInstances& f = g_audio.focus;
    for (AudioInstance music : {f.inGameMusic, f.characterSelectMusic, f.introMusic}) {
      if (music) audioInstanceSetPaused(music, 1);
    }
    if (f.movieSound) {
      float volume = 1.0f;
      // The volume must be read before it is set to 0, or resumeForFocusGain would restore
      // silence. If the read fails, the previously kept value stays.
      if (audioInstanceGetVolume(f.movieSound, &volume) == AUDIO_OK) g_audio.keptMovieVolume = volume;
      audioInstanceSetVolume(f.movieSound, 0.0f);
    }
  }
  const AudioHostFocusHooks& host = g_audio.host;
  // A missing running or pause hook means no call; a missing pausedByMenu counts as not paused.
  if (host.running && host.running() && !(host.pausedByMenu && host.pausedByMenu()) && host.pause) host.pause();
}

void ClAudioManager::resumeForFocusGain() {
  g_audio.windowHasFocus = 1;
  g_audio.keyboardIgnore = 0;
  // An activation with no loss before it, such as the first one, only sets the flags.
  if (!g_audio.focusLost) return;
  g_audio.focusLost = 0;
  if (g_audio.ready) {
    AudioFocusInstances& f = g_audio.focus;
    for (AudioInstance music : {f.inGameMusic, f.characterSelectMusic, f.introMusic}) {
      if (music) audioInstanceSetPaused(music, 0);
    }
    if (f.movieSound) audioInstanceSetVolume(f.movieSound, clampUnit(g_audio.keptMovieVolume));
  }
  const AudioHostFocusHooks& host = g_audio.host;
  // Resuming has one more condition than pausing: a game held by the front end stays paused
  // although the window has focus again.
  if (host.running && host.running() && !(host.pausedByMenu && host.pausedByMenu()) &&
      !(host.heldByFrontEnd && host.heldByFrontEnd()) && host.resume)
    host.resume();
}

int32_t ClAudioManager::ready() { return g_audio.ready; }
float ClAudioManager::globalGain() { return g_audio.globalGain; }
AudioBus* ClAudioManager::masterBus() { return g_audio.masterBus; }
AudioBank* ClAudioManager::fallbackBank() { return g_audio.fallbackBank; }
// Returns the live row, not a copy, so callers write volumes straight into the manager's state.
VolumeGroup* ClAudioManager::volumeGroup(int32_t index) {
  return index >= 0 && index < AUDIO_VOLUME_GROUP_COUNT ? &g_audio.groups[index] : nullptr;
}
int32_t ClAudioManager::windowHasFocus() { return g_audio.windowHasFocus; }
void ClAudioManager::clearWindowFocusFlag() { g_audio.windowHasFocus = 0; }
int32_t ClAudioManager::keyboardIgnore() { return g_audio.keyboardIgnore; }
AudioFocusInstances& ClAudioManager::focusInstances() { return g_audio.focus; }
void ClAudioManager::setHostFocusHooks(const AudioHostFocusHooks& hooks) { g_audio.host = hooks; }

// [SECTION] Internals

namespace {
// Kept outside g_audio, so a replaced choice lasts through shutdown and the next initialize until
// it is set to null.
AudioSinkChoice (*g_sinkOverride)() = nullptr;
}

AudioSinkChoice audioManagerSinkChoice() { return g_sinkOverride ? g_sinkOverride() : audioChooseSink(); }
void audioManagerSetSinkChoice(AudioSinkChoice (*choose)()) { g_sinkOverride = choose; }
int32_t audioManagerFocusLost() { return g_audio.focusLost; }
float audioManagerKeptMovieVolume() { return g_audio.keptMovieVolume; }

// Changes flags, kept volume and hooks only. The stored instances remain, and music paused by an
// earlier loss is not resumed.
void audioManagerResetFocus() {
  g_audio.windowHasFocus = 0;
  g_audio.keyboardIgnore = 0;
  g_audio.focusLost = 0;
  g_audio.keptMovieVolume = 1.0f;
  g_audio.host = AudioHostFocusHooks{};
}
