// Loose-file internals, for the module and its tests.
#pragma once

#include <cstdint>

// The sleep between directory attempts (default: platformSleepEx(ms, true)); tests count
// the calls instead of sleeping. Null restores the default.
using FileRetrySleepFn = void (*)(uint32_t ms);
void fileSetRetrySleep(FileRetrySleepFn fn);

