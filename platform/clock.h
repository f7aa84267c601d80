// Monotonic clock.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point (boot); never goes backwards and is not
// affected by changes of the wall clock.
uint64_t platformMilliseconds();
