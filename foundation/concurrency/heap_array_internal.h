// A small growable array of trivially copyable elements on heap 4, for the job and
// thread lists. Doubling growth from 8 elements; a push that cannot grow reports it
// instead of dropping the element silently. No locking: owners lock around it.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"

template <typename T>
struct HeapArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");
  T* data;
  int32_t count;
  int32_t capacity;
};

// Gives the array room for 8 elements. Returns 1, or 0 when the block was refused.
template <typename T>
inline int32_t heapArrayInit(HeapArray<T>& a) {
  a.count = 0;
  a.data = static_cast<T*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T) * 8));
  a.capacity = a.data ? 8 : 0;
  return a.data ? 1 : 0;
}

// Appends value. Returns 1, or 0 (array unchanged) when the larger block was refused.
template <typename T>
inline int32_t heapArrayPush(HeapArray<T>& a, const T& value) {
  if (a.count == a.capacity) {
    const int32_t grown = a.capacity ? a.capacity * 2 : 8;
    T* bigger = static_cast<T*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T) * static_cast<size_t>(grown)));
    if (!bigger) return 0;
    if (a.count) std::memcpy(static_cast<void*>(bigger), a.data, sizeof(T) * static_cast<size_t>(a.count));
    heapFree(HEAP_SYSTEM_SLOW, a.data);
    a.data = bigger;
    a.capacity = grown;
  }
  a.data[a.count++] = value;
  return 1;
}

// Removes element i; later elements move down one place. An i outside the array asserts.
template <typename T>
inline void heapArrayRemoveAt(HeapArray<T>& a, int32_t i) {
  if (i < 0 || i >= a.count) {
    PM_ASSERT(false && "removed an element that does not exist");
    return;
  }
  if (i + 1 < a.count)
    std::memmove(static_cast<void*>(a.data + i), a.data + i + 1, sizeof(T) * static_cast<size_t>(a.count - i - 1));
  --a.count;
}

template <typename T>
inline void heapArrayFree(HeapArray<T>& a) {
  heapFree(HEAP_SYSTEM_SLOW, a.data);
  a.data = nullptr;
  a.count = 0;
  a.capacity = 0;
}
