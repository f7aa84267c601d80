// Entry of the game executable.
#include "foundation/memory/heap.h"

int main() {
  if (!memStartUp(HEAP_GAME_ARENA_BYTES, HEAP_GAME_AUDIO_BYTES)) return 1;
  memShutDown();
  return 0;
}
