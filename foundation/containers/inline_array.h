// Small fixed-capacity arrays with inline storage (static records of the movie player).
// Results: none (construction only).
#pragma once

#include <cstdint>

// Construction sets slots 0 and 1 to -1 and count to 0; destruction sets count to 0.
struct InlineArray35 {
  int32_t slots[35];
  int32_t count;
  InlineArray35() : slots{-1, -1}, count(0) {}
  ~InlineArray35() { count = 0; }
};

// Construction and destruction set count to 0.
struct InlineArray32 {
  int32_t slots[32];
  int32_t count;
  InlineArray32() : slots{}, count(0) {}
  ~InlineArray32() { count = 0; }
};
