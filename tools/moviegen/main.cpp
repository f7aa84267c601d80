// moviegen: writes the generated test pattern, or a labelled logo animation, as a Y4M
// stream for an AV1 encoder.
//   moviegen OUT.y4m|- [--size WxH] [--frames N] [--logo LABEL]
// Defaults 64x48 and 24 frames; --logo draws LABEL (letters, digits, spaces) in place of
// the pattern. Exit 0, 1 with the reason, 2 for a usage error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/moviegen/moviegen.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: moviegen OUT.y4m|- [--size WxH] [--frames N] [--logo LABEL]\n");
    return 2;
  }
  int width = 64, height = 48, frames = 24;
  const char* logo = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--logo") == 0 && i + 1 < argc) {
      logo = argv[++i];
    } else {
      std::fprintf(stderr, "moviegen: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::string error;
  const bool ok = logo ? moviegenWriteLogoY4m(argv[1], width, height, frames, logo, &error)
                       : moviegenWriteY4m(argv[1], width, height, frames, &error);
  if (!ok) {
    std::fprintf(stderr, "moviegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
