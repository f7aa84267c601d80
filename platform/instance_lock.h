// The single-instance lock: an advisory lock (flock) on a file that every running copy
// of the program tries to take at start. The kernel drops it when its holder ends, so a
// copy that crashed or was killed never blocks the next one.
#pragma once

#include <cstddef>
#include <cstdint>

enum PlatformInstanceLock : int32_t {
  PLATFORM_INSTANCE_ACQUIRED = 0,       // this process holds the lock
  PLATFORM_INSTANCE_HELD_ELSEWHERE = 1, // another process holds it
  PLATFORM_INSTANCE_NO_LOCK = 2,        // the file could not be opened or locked
};

// The lock file: $XDG_RUNTIME_DIR/<fileName> when that variable is set and absolute,
// else <application-data folder>/<fallbackFolder>/<fileName> (fallbackFolder relative,
// '/' separated). Writes it into out (capacity outSize, always terminated). Returns 1,
// or 0 with out empty when no folder is known or the path does not fit.
int32_t platformInstanceLockPath(const char* fileName, const char* fallbackFolder, char* out, size_t outSize);

// Opens (creating it and its folder chain when missing) and locks the file at path
// without waiting. On PLATFORM_INSTANCE_ACQUIRED the lock is held until
// platformInstanceLockRelease or the end of the process; on any other result nothing is
// held. A second acquire while one is held gives PLATFORM_INSTANCE_HELD_ELSEWHERE.
int32_t platformInstanceLockAcquire(const char* path);
// Drops the lock (nothing happens when none is held).
void platformInstanceLockRelease();
