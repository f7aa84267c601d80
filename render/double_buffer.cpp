/*
 * Keeps the double-buffer index that both accessors share, normalised to 0 or 1.
 */
#include "render/double_buffer.h"

namespace {
int32_t g_index = 0;
} // namespace

int32_t renderDoubleBufferIndex() { return g_index; }

void renderSetDoubleBufferIndex(int32_t index) { g_index = index ? 1 : 0; }
