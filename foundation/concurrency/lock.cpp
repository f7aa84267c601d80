/*
 * Hands out recursive locks from one static array of records, so taking a lock is a pool operation
 * followed by the platform's mutex set-up. lockCreate sets the pool up on first use, and
 * lockRelease maps the pointer back to its record and checks that it is in use before destroying
 * it. A plain std::mutex guards the pool's bookkeeping; entering and leaving a lock never touches
 * it.
 */
#include "foundation/concurrency/lock_internal.h"

#include "foundation/debug/assert.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

LockPool g_lockPool;
std::mutex g_lockPoolGuard; // never destroyed before process end; needs no set-up
std::atomic<bool> g_lockPoolReady{false};

} // namespace

int32_t lockPoolEnsureInit() {
  if (g_lockPoolReady.load(std::memory_order_acquire)) return 1;
  std::lock_guard<std::mutex> hold(g_lockPoolGuard);
  // Checked again under the guard: another thread may have completed the set-up since the first
  // test, and a second indexedPoolInit would reset a pool already in use.
  if (!g_lockPoolReady.load(std::memory_order_relaxed)) {
    indexedPoolInit(g_lockPool);
    g_lockPoolReady.store(true, std::memory_order_release);
  }
  return 1;
}

PooledLock* lockRecordOf(PlatformMutex* lock) {
  static_assert(offsetof(PooledLock, mutex) == 0, "a lock pointer must be its record's address");
  auto* record = reinterpret_cast<PooledLock*>(lock);
  if (record < g_lockPool.records || record >= g_lockPool.records + LOCK_POOL_CAPACITY) return nullptr;
  return record;
}

int32_t lockCreate(PlatformMutex** lockPointer) {
  if (!lockPointer) return 0;
  lockPoolEnsureInit();
  PooledLock* record;
  {
    std::lock_guard<std::mutex> hold(g_lockPoolGuard);
    // Once taken, the record belongs to this caller alone, so its mutex can be initialised after
    // the guard is dropped.
    record = indexedPoolTake(g_lockPool);
  }
  if (!record) return 0;
  if (!platformMutexInit(&record->mutex)) {
    std::lock_guard<std::mutex> hold(g_lockPoolGuard);
    indexedPoolRelease(g_lockPool, record);
    return 0;
  }
  *lockPointer = &record->mutex;
  return 1;
}

int32_t lockRelease(PlatformMutex** lockPointer) {
  if (!lockPointer || !*lockPointer) return 0;
  PooledLock* record = lockRecordOf(*lockPointer);
  if (!record) {
    PM_ASSERT(false && "released a lock that is not one of the lock pool's");
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_lockPoolGuard);
  const int32_t position = record->poolIndex;
  // Taken records fill pointers[0] to pointers[used - 1], and poolIndex names the record's place
  // there. With used at 3, only positions 0 to 2 can pass, and the slot must point back to this
  // record.
  if (position < 0 || position >= g_lockPool.used || g_lockPool.pointers[position] != record) {
    PM_ASSERT(false && "released a lock that is not in use (released twice)");
    return 0;
  }
  platformMutexDestroy(&record->mutex);
  indexedPoolRelease(g_lockPool, record);
  *lockPointer = nullptr;
  return 1;
}

void lockEnter(PlatformMutex* lock) {
  if (lock) platformMutexEnter(lock);
}

void lockLeave(PlatformMutex* lock) {
  if (lock) platformMutexLeave(lock);
}

int32_t lockPoolUsed() {
  std::lock_guard<std::mutex> hold(g_lockPoolGuard);
  return g_lockPoolReady.load() ? g_lockPool.used : 0;
}

void lockPoolShutdown() {
  std::lock_guard<std::mutex> hold(g_lockPoolGuard);
  if (!g_lockPoolReady.load()) return;
  for (int32_t i = 0; i < g_lockPool.used; ++i) platformMutexDestroy(&g_lockPool.pointers[i]->mutex);
  g_lockPool.used = 0;
  // Clearing the flag makes the next lockPoolEnsureInit rebuild the pool.
  g_lockPoolReady.store(false);
}
