// The profile: the player's choices in one fixed-size record, UserProfile, which is also
// the save file "USR-DATA" in the save folder (game/app/language.h). Loading and saving
// run on one-shot task threads so the main loop never waits for the disk.
//
// Load: profileLoadStart (main thread) sets PROFILE_LOAD_RUNNING, then starts the task;
// the task reads the file into a buffer of its own and ends in one of the results below;
// the main thread, seeing PROFILE_LOAD_DONE, copies that buffer over the live record with
// profileLoadTakeOver. The live record is never written by another thread.
//
// Save: profileRequestSave (main thread) snapshots the live record. When no save runs it
// starts the save task with that snapshot; while one runs, the snapshot waits as the
// pending one (a newer request replaces it) and the same task writes it next, so the file
// always ends with the last request's state. The file is replaced atomically: a failure
// or a crash leaves the old file whole.
//
// Both tasks hold the file lock around their whole file access.
//
// [SECTION] Record     UserProfile, PROFILE_*, userProfile, profileCreateDefault, profileFree,
//                      profileSetStartupDefaults, profileResetDefaults, profileSetDefaultKeys
// [SECTION] Load       ProfileLoadState, profileLoadStart, profileLoadTakeOver, profileLoadTask
// [SECTION] Save       ProfileSaveState, profileRequestSave, profileSaveWait,
//                      profileFreeSaveBuffers, profileSaveTask
// [SECTION] Path       profileFilePath
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ThreadState;

// [SECTION] Record

constexpr uint32_t PROFILE_VERSION = 15;
constexpr uint32_t PROFILE_BYTES = 8316;
constexpr int32_t PROFILE_KEY_COUNT = 22;
constexpr int32_t PROFILE_RESERVED_BYTES = 8192;
constexpr int32_t PROFILE_VOLUME_MAX = 100; // percent
// Key code of a binding that is not set.
constexpr int32_t PROFILE_KEY_NOT_SET = 200;

// Stored in the file exactly as in memory (little-endian), no header beyond the version.
struct UserProfile {
  uint32_t version;                // must be PROFILE_VERSION
  int32_t width;                   // display width in pixels; -1 unset
  int32_t height;                  // display height in pixels; -1 unset
  int32_t refresh;                 // display refresh rate in Hz; -1 unset
  int32_t vsync;                   // 1 on
  int32_t displayMode;             // 0 full screen, anything else windowed (the options write 2)
  int32_t thirdCharacterUnlocked;  // 0 / 1
  int32_t volume;                  // percent, 0..100 once taken over
  int32_t rumble;                  // 0 off, 1 on
  uint8_t reserved[PROFILE_RESERVED_BYTES]; // zero
  int32_t keys[PROFILE_KEY_COUNT]; // keyboard key codes (compact key indices) by binding action
};
static_assert(sizeof(UserProfile) == PROFILE_BYTES);
static_assert(offsetof(UserProfile, volume) == 0x1C && offsetof(UserProfile, rumble) == 0x20 &&
              offsetof(UserProfile, reserved) == 0x24 && offsetof(UserProfile, keys) == 0x2024);

// The key codes seen from the record's byte 4 (where the bindings pointer points).
constexpr size_t PROFILE_KEYS_AFTER_BYTE4 = offsetof(UserProfile, keys) - 4;

// The live record: one heap-4 block from start-up (profileCreateDefault) to shut-down
// (profileFree); null outside. Main thread only.
extern UserProfile* userProfile;

// Start-up: allocates the live record and gives it the start-up defaults. 1, or 0 when
// the block was refused (userProfile stays null).
int32_t profileCreateDefault();
// Shut-down: frees the live record; userProfile becomes null.
void profileFree();
// The start-up record: version 15, width and height -1, refresh 0, vsync 1, full screen,
// volume 100, rumble 1, every other byte 0, the default keys.
void profileSetStartupDefaults(UserProfile* profile);
// The record an unusable file is replaced with: the start-up record but refresh -1.
void profileResetDefaults(UserProfile* profile);
// Writes the 22 default key codes through the pointer to a record's byte 4.
void profileSetDefaultKeys(void* profileByte4);

// [SECTION] Load

enum ProfileLoadState : int32_t {
  PROFILE_LOAD_NONE = 0,
  PROFILE_LOAD_DONE = 1,          // the file is read: profileLoadTakeOver applies it
  PROFILE_LOAD_RUNNING = 2,
  PROFILE_LOAD_CANNOT_OPEN = 4,   // missing, unreadable, or the path does not fit
  PROFILE_LOAD_NO_MEMORY = 5,     // no buffer (or no thread)
  PROFILE_LOAD_READ_ERROR = 6,
  PROFILE_LOAD_WRONG_SIZE = 7,    // not 8316 bytes (and, from 4 bytes on, of version 15)
  PROFILE_LOAD_WRONG_VERSION = 8, // the first word is not 15
};

// Written by the load task (once, as its last act), read by the main thread.
extern std::atomic<int32_t> profileLoadState;
// 1 while the load task runs (profileLoadState is PROFILE_LOAD_RUNNING).
int32_t profileLoadRunning();

// Main thread: starts the load task. 1 when started; 0 when a load already runs, or when
// the task could not be started (profileLoadState is then PROFILE_LOAD_NO_MEMORY).
int32_t profileLoadStart();
// Main thread, once profileLoadState is PROFILE_LOAD_DONE: copies the loaded record over
// the live one and clamps its volume to 0..100. 1 when it copied; 0 when there is nothing
// to take (no finished load, or already taken), the live record unchanged.
int32_t profileLoadTakeOver();
// The task thread's function (argument unused).
void profileLoadTask(ThreadState* state, void* arg);

// [SECTION] Save

enum ProfileSaveState : int32_t {
  PROFILE_SAVE_IDLE = 0,
  PROFILE_SAVE_WRITTEN = 1,
  PROFILE_SAVE_RUNNING = 2,
  PROFILE_SAVE_FAILED = 5,
};

// The result of the last save, PROFILE_SAVE_RUNNING from a request until its task ends.
extern std::atomic<int32_t> profileSaveState;
// 1 from a request until the save task has written it (and every pending snapshot).
int32_t profileSaveRunning();

// Main thread: asks for a save of the live record as it is now. Returns 1. A snapshot
// that cannot be allocated or a task that cannot be started gives PROFILE_SAVE_FAILED.
int32_t profileRequestSave();
// Main thread (shut-down, before the task threads are joined): waits until the running
// save and its pending snapshot are written. Returns at once when no save runs.
void profileSaveWait();
// Shut-down, after the task threads are joined: frees a pending snapshot and a loaded
// record that was never taken over.
void profileFreeSaveBuffers();
// The task thread's function; arg is unused (the task takes the snapshots itself).
void profileSaveTask(ThreadState* state, void* arg);

// [SECTION] Path

// The file's path: the UTF-8 save folder + "USR-DATA", normalised, into out (size bytes).
// 1, or 0 when it would be 768 characters or longer (out then holds "").
int32_t profileFilePath(char* out, size_t size);
