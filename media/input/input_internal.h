// Input internals shared by the module's files and its tests.
#pragma once

#include <cstdint>

class ClKeyboardBackend;
class ClControllerBackend;

// The devices inputInitialize uses: installed by a test or tool, or opened by
// steamInputInit (owned then).
struct InputBackendState {
  ClKeyboardBackend* keyboard = nullptr;
  ClControllerBackend* controllers = nullptr;
  bool installed = false; // set by inputInstallBackends or steamInputInit
  bool owned = false;     // opened by steamInputInit; closed by steamInputShutdown
};
InputBackendState& inputBackendState();

// The three mapper instances (heap 4). Create returns 1, or 0 (none made) when memory
// is out.
int32_t inputMappersCreate();
void inputMappersDestroy();

// Sets the current action set without activating it anywhere (start-up and tests).
void inputSetCurrentActionSet(int32_t set);
