// The headless quit request: SIGINT and SIGTERM set a flag that the main loop's message
// pump reads, so Ctrl+C or a service stop ends the program through its normal shut-down.
// Stands in for the window's quit message until a window exists.
#pragma once

#include <cstdint>

// Installs the handlers (process-wide). Returns 1, or 0 when a sigaction was refused.
int32_t platformQuitSignalsInstall();
// 1 once SIGINT or SIGTERM has arrived since the install (or the last clear).
int32_t platformQuitSignalled();
// Forgets an earlier signal (tests).
void platformQuitSignalClear();
