// Fixed record pools: every engine object of a kind is made at start-up and handed out
// from its pool; the pool size is a hard limit.
//  - Invariant: pointers[0..used) are the records in use, pointers[used..capacity) the
//    free ones, and pointers[i]->poolIndex == i for every i.
//  - Take hands out pointers[used]; release swaps the record with the last one in use.
//    So the most recently released record is the next one handed out.
//  - A record that is not in use (released twice, never taken, or from another pool) is
//    refused by release, which then changes nothing; it is a caller's mistake and asserts
//    (PM_ASSERT) in Debug and sanitizer builds. Releasing null is refused quietly.
//  - No locking: owners shared between threads lock around take and release.
//  - Results: inits, releases and destroys 1 done / 0 refused; take gives a record or null.
#pragma once

#include <cstdint>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"

// Static form: records and pointer array inline. T needs an int32_t `poolIndex`.
template <typename T, int32_t N>
struct IndexedPool {
  T records[N];
  T* pointers[N];
  int32_t used;
  int32_t capacity;
};

// Heap form: both blocks from heap 4 (HEAP_SYSTEM_SLOW).
template <typename T>
struct HeapIndexedPool {
  int32_t leading;
  T* records;
  T** pointers;
  int32_t used;
  int32_t capacity;
  int32_t trailing;
};

namespace indexedpool_detail {

template <typename T>
inline T* take(T** pointers, int32_t& used, int32_t capacity) {
  if (!pointers || used >= capacity) return nullptr;
  return pointers[used++];
}

template <typename T>
inline int32_t release(T* records, T** pointers, int32_t& used, int32_t capacity, T* record) {
  if (!record) return 0;
  if (!records || record < records || record >= records + capacity) {
    PM_ASSERT(false && "released a record that belongs to no record of this pool");
    return 0;
  }
  const int32_t position = record->poolIndex;
  if (position < 0 || position >= used || pointers[position] != record) {
    PM_ASSERT(false && "released a pool record that is not in use (released twice or never taken)");
    return 0;
  }
  --used;
  T* lastInUse = pointers[used];
  if (lastInUse != record) {
    pointers[position] = lastInUse;
    pointers[used] = record;
    lastInUse->poolIndex = position;
    record->poolIndex = used;
  }
  return 1;
}

} // namespace indexedpool_detail

// Fills the pointer array in record order; used 0, capacity N. Returns 1.
template <typename T, int32_t N>
inline int32_t indexedPoolInit(IndexedPool<T, N>& pool) {
  for (int32_t i = 0; i < N; ++i) {
    pool.pointers[i] = &pool.records[i];
    pool.records[i].poolIndex = i;
  }
  pool.used = 0;
  pool.capacity = N;
  return 1;
}

// The next free record, or null when all N are in use.
template <typename T, int32_t N>
inline T* indexedPoolTake(IndexedPool<T, N>& pool) {
  return indexedpool_detail::take(pool.pointers, pool.used, pool.capacity);
}

// Returns 1, or 0 (nothing changed) for null or a record that is not in use in this pool
// (the latter asserts).
template <typename T, int32_t N>
inline int32_t indexedPoolRelease(IndexedPool<T, N>& pool, T* record) {
  return indexedpool_detail::release(pool.records, pool.pointers, pool.used, pool.capacity, record);
}

// Allocates `capacity` records and the pointer array from heap 4 and fills it as the
// static init does. Returns 1, or 0 (the pool stays empty) when a block is refused.
template <typename T>
inline int32_t indexedPoolCreate(HeapIndexedPool<T>& pool, int32_t capacity) {
  pool = HeapIndexedPool<T>{};
  if (capacity <= 0) return 0;
  T* records = static_cast<T*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T) * static_cast<size_t>(capacity)));
  T** pointers = static_cast<T**>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T*) * static_cast<size_t>(capacity)));
  if (!records || !pointers) {
    heapFree(HEAP_SYSTEM_SLOW, records);
    heapFree(HEAP_SYSTEM_SLOW, pointers);
    return 0;
  }
  for (int32_t i = 0; i < capacity; ++i) {
    new (&records[i]) T{};
    pointers[i] = &records[i];
    records[i].poolIndex = i;
  }
  pool.records = records;
  pool.pointers = pointers;
  pool.capacity = capacity;
  return 1;
}

template <typename T>
inline T* indexedPoolTake(HeapIndexedPool<T>& pool) {
  return indexedpool_detail::take(pool.pointers, pool.used, pool.capacity);
}

template <typename T>
inline int32_t indexedPoolRelease(HeapIndexedPool<T>& pool, T* record) {
  return indexedpool_detail::release(pool.records, pool.pointers, pool.used, pool.capacity, record);
}

// Releases every record still in use, returns both blocks to heap 4 and zeroes the pool
// (the leading word is kept). Returns 1.
template <typename T>
inline int32_t indexedPoolDestroy(HeapIndexedPool<T>& pool) {
  while (pool.used > 0) indexedPoolRelease(pool, pool.pointers[0]);
  heapFree(HEAP_SYSTEM_SLOW, pool.records);
  heapFree(HEAP_SYSTEM_SLOW, pool.pointers);
  pool.records = nullptr;
  pool.pointers = nullptr;
  pool.used = 0;
  pool.capacity = 0;
  pool.trailing = 0;
  return 1;
}
