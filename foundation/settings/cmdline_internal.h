// Command-line state reset for tests (the engine parses once per process).
#pragma once

// Empties the parsed list, unsets the debug level and the language index, and frees the
// registered table.
void cmdlineResetAll();
