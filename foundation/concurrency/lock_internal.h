// Lock pool internals, for the pool itself and its tests.
#pragma once

#include "foundation/concurrency/lock.h"
#include "foundation/containers/indexed_pool.h"

struct PooledLock {
  PlatformMutex mutex; // first member: a lock pointer is the record's address
  int32_t poolIndex;
};

using LockPool = IndexedPool<PooledLock, LOCK_POOL_CAPACITY>;

// The pool record behind a lock pointer, or null when it is not one of the pool's.
PooledLock* lockRecordOf(PlatformMutex* lock);
