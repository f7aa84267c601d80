// The profile record, its defaults, and the load and save tasks (see profile.h).
//
// Ownership of the buffers:
//  - the live record: the main thread's, always;
//  - the loaded record: the load task's until it publishes PROFILE_LOAD_DONE, then the
//    main thread's (profileLoadTakeOver frees it);
//  - snapshots: made by the main thread; the pending one is handed over by an atomic
//    exchange, so exactly one side frees each (the task after writing it, the main thread
//    when a newer request replaces it before the task took it).

#include "game/profile/profile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "game/app/language.h"
#include "game/app/trace.h"
#include "game/profile/profile_internal.h"

static_assert(std::endian::native == std::endian::little, "the record is stored as it is in memory");

UserProfile* userProfile = nullptr;
std::atomic<int32_t> profileLoadState{PROFILE_LOAD_NONE};
std::atomic<int32_t> profileSaveState{PROFILE_SAVE_IDLE};

namespace {

constexpr char kFileName[] = "USR-DATA";
constexpr size_t kBufferAlignment = 16;

// By binding action, in the input's action order: menu up, down, left, right, start,
// select, cancel; in-game up, down, left, right, A, B, C, pause; leaderboard up, down,
// left, right, cancel, mode, select.
constexpr int32_t kDefaultKeys[PROFILE_KEY_COUNT] = {
    121, 126, 123, 124, 57, 28, 14,      // Arrow Up, Down, Left, Right, Space, Return, Backspace
    121, 126, 123, 124, 44, 46, 45, 57,  // arrows, Z, C, X, Space
    121, 126, 123, 124, 14, 15, 28,      // arrows, Backspace, Tab, Return
};
static_assert(sizeof kDefaultKeys / sizeof kDefaultKeys[0] == PROFILE_KEY_COUNT);

// The loaded record between the load task's end and the take-over.
UserProfile* g_loaded = nullptr;

std::atomic<int32_t> g_machine{PROFILE_MACHINE_IDLE};
std::atomic<UserProfile*> g_pending{nullptr};
// The save task last started (main thread only), joined by profileSaveWait.
ThreadHandle g_saveThread{};

std::atomic<ProfileBeforeWriteHook> g_beforeWrite{nullptr};
std::atomic<uint32_t> g_writes{0};
std::atomic<uint32_t> g_largestLoadBuffer{0};

UserProfile* allocRecord() {
  return static_cast<UserProfile*>(heapAllocAligned(HEAP_SYSTEM_SLOW, sizeof(UserProfile), kBufferAlignment));
}

void freeRecord(UserProfile* record) { heapFree(HEAP_SYSTEM_SLOW, record); }

void noteLoadBuffer(uint32_t bytes) {
  uint32_t seen = g_largestLoadBuffer.load();
  while (bytes > seen && !g_largestLoadBuffer.compare_exchange_weak(seen, bytes)) {
  }
}

// [SECTION] Load

// The file at path into a new record (*out) when it is a whole record of this version.
// Called with the file lock held.
int32_t loadFile(const char* path, UserProfile** out) {
  FileRecord* file = nullptr;
  uint32_t size = 0;
  const int32_t opened = fileOpen(path, &size, &file);
  // An empty file is a record of the wrong size, not a missing one.
  if (opened == FILE_ERR_EMPTY) return PROFILE_LOAD_WRONG_SIZE;
  if (opened != FILE_OK) return PROFILE_LOAD_CANNOT_OPEN;
  if (size < sizeof(uint32_t)) {
    fileClose(file);
    return PROFILE_LOAD_WRONG_SIZE;
  }
  if (size != PROFILE_BYTES) {
    // Only the version is needed to tell the two codes apart: however large the file,
    // its first four bytes are all that is read.
    uint32_t version = 0;
    const int32_t read = fileReadWait(file, 0, sizeof version, &version);
    fileClose(file);
    if (read != FILE_OK) return PROFILE_LOAD_READ_ERROR;
    return version != PROFILE_VERSION ? PROFILE_LOAD_WRONG_VERSION : PROFILE_LOAD_WRONG_SIZE;
  }
  noteLoadBuffer(PROFILE_BYTES);
  UserProfile* record = allocRecord();
  if (!record) {
    fileClose(file);
    return PROFILE_LOAD_NO_MEMORY;
  }
  const int32_t read = fileReadWait(file, 0, PROFILE_BYTES, record);
  fileClose(file);
  if (read != FILE_OK) {
    freeRecord(record);
    return PROFILE_LOAD_READ_ERROR;
  }
  if (record->version != PROFILE_VERSION) {
    freeRecord(record);
    return PROFILE_LOAD_WRONG_VERSION;
  }
  *out = record;
  return PROFILE_LOAD_DONE;
}

// [SECTION] Save

// Writes one snapshot (the file lock held around the write) and frees it.
int32_t writeSnapshot(UserProfile* snapshot) {
  char path[FILE_PATH_CHARS];
  int32_t result = PROFILE_SAVE_FAILED;
  if (ProfileBeforeWriteHook hook = g_beforeWrite.load()) hook();
  if (profileFilePath(path, sizeof path)) {
    ClLockScope hold(fileLock());
    g_writes.fetch_add(1);
    result = fileWriteWhole(path, snapshot, PROFILE_BYTES) == FILE_OK ? PROFILE_SAVE_WRITTEN : PROFILE_SAVE_FAILED;
  }
  freeRecord(snapshot);
  return result;
}

// Replaces the pending snapshot with a copy of the live record. False when no block
// could be had (the previous pending snapshot, if any, stays).
bool pendLiveCopy() {
  UserProfile* snapshot = allocRecord();
  if (!snapshot) return false;
  std::memcpy(snapshot, userProfile, PROFILE_BYTES);
  freeRecord(g_pending.exchange(snapshot));
  return true;
}

} // namespace

// [SECTION] Record

int32_t profileCreateDefault() {
  if (!userProfile) userProfile = allocRecord();
  if (!userProfile) return 0;
  profileSetStartupDefaults(userProfile);
  return 1;
}

void profileFree() {
  freeRecord(userProfile);
  userProfile = nullptr;
}

void profileSetStartupDefaults(UserProfile* profile) {
  if (!profile) return;
  std::memset(profile, 0, sizeof *profile);
  profile->version = PROFILE_VERSION;
  profile->width = -1;
  profile->height = -1;
  profile->refresh = 0;
  profile->vsync = 1;
  profile->displayMode = 0;
  profile->volume = PROFILE_VOLUME_MAX;
  profile->rumble = 1;
  profileSetDefaultKeys(reinterpret_cast<uint8_t*>(profile) + 4);
}

void profileResetDefaults(UserProfile* profile) {
  if (!profile) return;
  profileSetStartupDefaults(profile);
  profile->refresh = -1;
}

void profileSetDefaultKeys(void* profileByte4) {
  if (!profileByte4) return;
  std::memcpy(static_cast<uint8_t*>(profileByte4) + PROFILE_KEYS_AFTER_BYTE4, kDefaultKeys, sizeof kDefaultKeys);
}

// [SECTION] Load

int32_t profileLoadRunning() { return profileLoadState.load() == PROFILE_LOAD_RUNNING ? 1 : 0; }

int32_t profileLoadStart() {
  if (profileLoadRunning()) return 0;
  // A finished load nobody took over is replaced.
  freeRecord(g_loaded);
  g_loaded = nullptr;
  // Running before the thread exists: the task's own end can only come after this.
  profileLoadState.store(PROFILE_LOAD_RUNNING);
  ThreadHandle handle{nullptr, profileLoadTask, nullptr};
  if (!threadStart(&handle)) {
    profileLoadState.store(PROFILE_LOAD_NO_MEMORY);
    return 0;
  }
  threadDetach(&handle);
  return 1;
}

int32_t profileLoadTakeOver() {
  if (profileLoadState.load() != PROFILE_LOAD_DONE || !g_loaded || !userProfile) return 0;
  std::memcpy(userProfile, g_loaded, PROFILE_BYTES);
  freeRecord(g_loaded);
  g_loaded = nullptr;
  // The file is outside input: the volume reaches the volume groups from here.
  userProfile->volume = std::clamp(userProfile->volume, 0, PROFILE_VOLUME_MAX);
  return 1;
}

void profileLoadTask(ThreadState*, void*) {
  char path[FILE_PATH_CHARS];
  UserProfile* loaded = nullptr;
  int32_t result = PROFILE_LOAD_CANNOT_OPEN;
  if (profileFilePath(path, sizeof path)) {
    ClLockScope hold(fileLock());
    result = loadFile(path, &loaded);
  }
  g_loaded = loaded;
  // The release store publishes g_loaded with the result.
  profileLoadState.store(result);
}

// [SECTION] Save

int32_t profileSaveRunning() { return g_machine.load() != PROFILE_MACHINE_IDLE ? 1 : 0; }

int32_t profileRequestSave() {
  if (!userProfile) return 1;
  appTrace("profile", "save");
  if (!pendLiveCopy()) {
    // Nothing of this request can be written; a running save keeps its own result.
    if (!profileSaveRunning()) profileSaveState.store(PROFILE_SAVE_FAILED);
    return 1;
  }
  for (;;) {
    int32_t machine = g_machine.load();
    if (machine == PROFILE_MACHINE_RUNNING_PENDING) return 1;
    if (machine == PROFILE_MACHINE_RUNNING) {
      // The task re-reads the machine before it ends, so it sees this and writes the
      // snapshot; should it end first, the exchange fails and a new task starts below.
      if (g_machine.compare_exchange_strong(machine, PROFILE_MACHINE_RUNNING_PENDING)) return 1;
      continue;
    }
    break;
  }
  // Idle: only this thread leaves IDLE, so nothing races the start.
  g_machine.store(PROFILE_MACHINE_RUNNING);
  profileSaveState.store(PROFILE_SAVE_RUNNING);
  ThreadHandle handle{nullptr, profileSaveTask, nullptr};
  if (!threadStart(&handle)) {
    freeRecord(g_pending.exchange(nullptr));
    profileSaveState.store(PROFILE_SAVE_FAILED);
    g_machine.store(PROFILE_MACHINE_IDLE);
    return 1;
  }
  threadDetach(&handle);
  g_saveThread = handle;
  return 1;
}

void profileSaveTask(ThreadState*, void*) {
  int32_t result = PROFILE_SAVE_FAILED;
  for (;;) {
    if (UserProfile* snapshot = g_pending.exchange(nullptr)) result = writeSnapshot(snapshot);
    int32_t machine = g_machine.load();
    if (machine == PROFILE_MACHINE_RUNNING_PENDING) {
      g_machine.compare_exchange_strong(machine, PROFILE_MACHINE_RUNNING);
      continue;
    }
    // The result goes out before IDLE, so whoever sees IDLE sees this save's result.
    profileSaveState.store(result);
    if (g_machine.compare_exchange_strong(machine, PROFILE_MACHINE_IDLE)) return;
    // A request came in meanwhile: its snapshot is waiting.
    profileSaveState.store(PROFILE_SAVE_RUNNING);
  }
}

void profileSaveWait() {
  // A task that still runs has not been reaped (reaping is this thread's), so its handle
  // is good; one that has ended leaves nothing to wait for.
  if (profileSaveRunning() && g_saveThread.state) threadJoin(&g_saveThread);
  g_saveThread = ThreadHandle{};
}

void profileFreeSaveBuffers() {
  freeRecord(g_pending.exchange(nullptr));
  freeRecord(g_loaded);
  g_loaded = nullptr;
}

// [SECTION] Path

int32_t profileFilePath(char* out, size_t size) {
  if (!out || size == 0) return 0;
  const int written = std::snprintf(out, size, "%s%s", profileSaveFolder.narrow, kFileName);
  if (written < 0 || static_cast<size_t>(written) >= size || written >= FILE_PATH_CHARS) {
    out[0] = 0;
    return 0;
  }
  pathNormalise(out);
  return 1;
}

// [SECTION] Internals

int32_t profileSaveMachine() { return g_machine.load(); }
void profileSetBeforeWriteHook(ProfileBeforeWriteHook hook) { g_beforeWrite.store(hook); }
uint32_t profileWritesMade() { return g_writes.load(); }
uint32_t profileLoadLargestBuffer() { return g_largestLoadBuffer.load(); }
