#include "render/double_buffer.h"

namespace {
int32_t g_index = 0;
} // namespace

int32_t renderDoubleBufferIndex() { return g_index; }

int32_t renderDoubleBufferFlip() {
  g_index = 1 - g_index;
  return g_index;
}

void renderDoubleBufferReset() { g_index = 0; }
