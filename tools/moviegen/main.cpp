// moviegen: writes the generated test pattern as a Y4M stream for an AV1 encoder.
//   moviegen OUT.y4m|- [--size WxH] [--frames N]
// Defaults 64x48 and 24 frames. Exit 0, 1 with the reason, 2 for a usage error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/moviegen/moviegen.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: moviegen OUT.y4m|- [--size WxH] [--frames N]\n");
    return 2;
  }
  int width = 64, height = 48, frames = 24;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "moviegen: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::string error;
  if (!moviegenWriteY4m(argv[1], width, height, frames, &error)) {
    std::fprintf(stderr, "moviegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
