// The frame's double-buffer index (0 or 1): every hand-over to the render thread flips it,
// so data kept per index (the primitive-batch tables) can be filled for the next frame
// while the render thread reads this one. Graphics start-up sets it to 0. Main thread, and
// the render thread while the main thread waits.
#pragma once

#include <cstdint>

int32_t renderDoubleBufferIndex();
// Any non-zero index is 1.
void renderSetDoubleBufferIndex(int32_t index);
