// Internals of the store layer for its own files and tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/containers/grow_array.h"
#include "foundation/debug/assert.h"

// A list that allocates nothing yet and grows on heap 4 (the lists are globals).
template <typename T>
constexpr GrowArray<T> steamListEmpty() {
  GrowArray<T> list{};
  list.heapIndex = HEAP_SYSTEM_SLOW;
  return list;
}

// Removes row i of a listener list; the rows after it move down by one.
template <typename T>
void steamListRemoveAt(GrowArray<T>* list, int32_t i) {
  PM_ASSERT(i >= 0 && i < list->count && "row index inside the list");
  if (i < 0 || i >= list->count) return;
  std::memmove(static_cast<void*>(list->data + i), list->data + i + 1,
               sizeof(T) * static_cast<size_t>(list->count - i - 1));
  --list->count;
  list->first = list->count ? list->data : nullptr;
  list->last = list->count ? list->data + list->count - 1 : nullptr;
}

// Removes the last row that `match` accepts. 1 when one was found.
template <typename T, typename Match>
int32_t steamListRemoveLast(GrowArray<T>* list, Match match) {
  for (int32_t i = list->count - 1; i >= 0; --i) {
    if (match(list->data[i])) {
      steamListRemoveAt(list, i);
      return 1;
    }
  }
  return 0;
}
