// Bounded path building shared by the tree and table loaders.
#pragma once

#include <cstddef>
#include <cstring>

// Appends part to path (capacity bytes, terminated). false when the result would not
// fit: an overlong path is refused, never cut (a cut path could name another file).
inline bool dataPathAppend(char* path, size_t capacity, const char* part) {
  const size_t have = std::strlen(path);
  const size_t add = part ? std::strlen(part) : 0;
  if (have + add + 1 > capacity) return false;
  std::memcpy(path + have, part, add);
  path[have + add] = 0;
  return true;
}
