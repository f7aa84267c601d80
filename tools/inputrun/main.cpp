// inputrun SCRIPT [--frames N]: see inputrun.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory/heap.h"
#include "tools/inputrun/inputrun.h"

int main(int argc, char** argv) {
  const char* script = nullptr;
  long long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtoll(argv[++i], &end, 10);
      // Refuses an empty argument, trailing characters such as "12x", and negative counts, so -1
      // keeps its meaning of no count given.
      if (!*argv[i] || *end || frames < 0) {
        std::fprintf(stderr, "inputrun: --frames takes a count of 0 or more\n");
        return 2;
      }
    } else if (!script && argv[i][0] != '-') {
      script = argv[i];
    } else {
      // A second script name, an unknown option or --frames without a value clears the script,
      // which leads to the usage message below.
      script = nullptr;
      break;
    }
  }
  if (!script) {
    std::fprintf(stderr, "usage: inputrun SCRIPT [--frames N]\n");
    return 2;
  }
  if (!memStartUp(64u << 20, 1u << 20)) return 1;
  const int32_t status = inputRunScriptFile(script, frames, stdout, stderr);
  memShutDown();
  return status;
}
