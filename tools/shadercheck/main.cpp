// shadercheck [BASE]: builds the shader programs of BASE/Shaders (default: the working
// folder) headless and prints their reflection. Exit code 0 only when every one works.
#include <cstdio>
#include <cstring>

#include "tools/shadercheck/shadercheck.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr, "usage: shadercheck [BASE]\n");
    return 2;
  }
  return shadercheckRun(argc == 2 ? argv[1] : nullptr, stdout);
}
