// Lock pool: every recursive lock the engine will use is pre-allocated (64000 records)
// and handed out by pointer.
//  - A lock pointer that is null means "no locking": lockEnter/lockLeave on null do
//    nothing, so the same code runs before the locks exist.
//  - lockCreate does not allocate from the heaps, so the allocator lock can be made
//    before any heap exists.
//  - The pool's guard is held only while records are taken or returned.
//  - Results: 1 done / 0 refused; lockPoolUsed is a count.
#pragma once

#include <cstdint>

#include "platform/mutex.h"

constexpr int32_t LOCK_POOL_CAPACITY = 64000;

// Sets the pool and its guard up on the first call. Returns 1.
int32_t lockPoolEnsureInit();

// Takes a lock from the pool, initialises it and stores its address in *lockPointer.
// Returns 1; 0 when all 64000 are in use or the lock could not be set up (then
// *lockPointer is left untouched).
int32_t lockCreate(PlatformMutex** lockPointer);

// Destroys the lock *lockPointer, returns its record to the pool and sets *lockPointer
// to null. Returns 1; 0 (nothing changed) for null or a pointer that is not a lock in use
// (the latter is a caller's mistake and asserts).
int32_t lockRelease(PlatformMutex** lockPointer);

// Enter and leave; both are no-ops for a null lock.
void lockEnter(PlatformMutex* lock);
void lockLeave(PlatformMutex* lock);

// Locks taken from the pool and not yet released.
int32_t lockPoolUsed();

// Process end, after every owner is gone: destroys every lock still taken and empties
// the pool. A later lockPoolEnsureInit sets it up again.
void lockPoolShutdown();

// Holds a possibly-null lock for one scope.
class ClLockScope {
public:
  explicit ClLockScope(PlatformMutex* lock) : m_lock(lock) { lockEnter(m_lock); }
  ~ClLockScope() { lockLeave(m_lock); }
  ClLockScope(const ClLockScope&) = delete;
  ClLockScope& operator=(const ClLockScope&) = delete;

private:
  PlatformMutex* m_lock;
};
