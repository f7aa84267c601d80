// Entry of the game executable. For now: memory start-up and shut-down.
#include "foundation/concurrency/lock.h"
#include "foundation/memory/heap.h"

int main() {
  // An arena failure has already shown its message; the process ends with code 1.
  if (!memStartUp(HEAP_GAME_ARENA_BYTES, HEAP_GAME_AUDIO_BYTES)) return 1;
  memShutDown();
  lockPoolShutdown();
  return 0;
}
