// Test hooks of the thread layer; no promise to anyone else.
#pragma once

#include <cstdint>

// The next `count` calls of platformThreadStart fail as if the system refused the thread.
void platformThreadFailNextStarts(int32_t count);
