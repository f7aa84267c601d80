// GrowArray: a growable array of trivially copyable elements with doubling growth from 8.
//  - growArrayConstruct gives an empty array that allocates nothing; growArrayInit
//    allocates the first 8 elements. A push onto an array without a block (constructed
//    only, or whose init was refused) grows it from 8 as well, and the array then counts
//    as initialised, so growArrayFree returns the block.
//  - A push that needs more room doubles the block (copying the elements over); when the
//    doubled block cannot be had, the element is dropped and the array stays as it was.
//  - `first` is `data` once non-empty and `last` the address of the last element; both
//    are null while empty. Blocks come from `heapIndex` (4). No locking.
//  - Results: 1 done / 0 refused (no memory, never initialised, an index outside).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"

constexpr int32_t GROW_ARRAY_INITIAL_CAPACITY = 8;

template <typename T>
struct GrowArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");
  int32_t initialised;
  int32_t reserved;
  T* data;
  T* last;
  T* first;
  int32_t capacity;
  int32_t count;
  int32_t initialCapacity;
  int32_t heapIndex;
};

// Every field 0 and heapIndex 4; allocates nothing.
template <typename T>
inline void growArrayConstruct(GrowArray<T>* array) {
  *array = GrowArray<T>{};
  array->heapIndex = HEAP_SYSTEM_SLOW;
}

// Allocates 8 elements from heap 4. Returns 1, or 0 when heap 4 refused the block (the
// array is then initialised but empty, and its first push tries again).
template <typename T>
inline int32_t growArrayInit(GrowArray<T>* array) {
  array->heapIndex = HEAP_SYSTEM_SLOW;
  array->reserved = 0;
  array->data = static_cast<T*>(heapAlloc(array->heapIndex, sizeof(T) * GROW_ARRAY_INITIAL_CAPACITY));
  array->last = nullptr;
  array->first = nullptr;
  array->capacity = array->data ? GROW_ARRAY_INITIAL_CAPACITY : 0;
  array->count = 0;
  array->initialCapacity = GROW_ARRAY_INITIAL_CAPACITY;
  array->initialised = 1;
  return array->data ? 1 : 0;
}

// Appends `element`. Returns 1, or 0 when it was dropped for want of memory.
template <typename T>
inline int32_t growArrayPush(GrowArray<T>* array, const T& element) {
  if (!array->data || array->count + 1 > array->capacity) {
    const int32_t oldCapacity = array->data ? array->capacity : 0;
    if (oldCapacity > INT32_MAX / 2 / static_cast<int32_t>(sizeof(T))) return 0;
    const int32_t newCapacity = oldCapacity ? oldCapacity * 2 : GROW_ARRAY_INITIAL_CAPACITY;
    T* block = static_cast<T*>(heapAlloc(array->heapIndex, sizeof(T) * static_cast<size_t>(newCapacity)));
    if (!block) return 0;
    if (array->data) {
      if (array->count > 0) std::memcpy(static_cast<void*>(block), array->data, sizeof(T) * static_cast<size_t>(array->count));
      heapFree(array->heapIndex, array->data);
    } else {
      array->count = 0;
      if (!array->initialCapacity) array->initialCapacity = GROW_ARRAY_INITIAL_CAPACITY;
      // The array owns a block now, so growArrayFree must give it back.
      array->initialised = 1;
    }
    array->data = block;
    array->capacity = newCapacity;
    if (array->count > 0) {
      array->first = block;
      array->last = block + array->count - 1;
    }
  }
  std::memcpy(static_cast<void*>(array->data + array->count), &element, sizeof(T));
  if (!array->first) array->first = array->data;
  array->last = array->data + array->count;
  ++array->count;
  return 1;
}

// Removes element `index`; the later elements move down one place, keeping their order,
// and the block stays. Returns 1, or 0 (nothing changed) for an index outside
// 0..count-1, which is the caller's mistake.
template <typename T>
inline int32_t growArrayRemoveAt(GrowArray<T>* array, int32_t index) {
  PM_ASSERT(index >= 0 && index < array->count && "growArrayRemoveAt: index outside the array");
  if (index < 0 || index >= array->count) return 0;
  const int32_t after = array->count - index - 1;
  if (after > 0) {
    std::memmove(static_cast<void*>(array->data + index), array->data + index + 1, sizeof(T) * static_cast<size_t>(after));
  }
  --array->count;
  array->first = array->count ? array->data : nullptr;
  array->last = array->count ? array->data + array->count - 1 : nullptr;
  return 1;
}

// Removes the first element (growArrayRemoveAt 0). Returns 1, or 0 for an empty array
// (not a mistake: queues drain until this says so).
template <typename T>
inline int32_t growArrayRemoveFirst(GrowArray<T>* array) {
  return array->count > 0 ? growArrayRemoveAt(array, 0) : 0;
}

// Returns 0 (nothing changed) for an array that was never initialised; otherwise empties
// it, returns the block and clears every field but heapIndex; 1.
template <typename T>
inline int32_t growArrayFree(GrowArray<T>* array) {
  if (!array->initialised) return 0;
  array->count = 0;
  array->first = nullptr;
  array->last = nullptr;
  if (array->data) heapFree(array->heapIndex, array->data);
  array->data = nullptr;
  array->capacity = 0;
  array->initialCapacity = 0;
  array->initialised = 0;
  return 1;
}

// The shared destructor body of many small records: clears the record's first int32.
inline void objClearFirstWord(void* record) { std::memset(record, 0, sizeof(int32_t)); }
