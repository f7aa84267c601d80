// z80cpm: runs a CP/M-style .com program on the Z80 core and prints what it prints.
//
// Usage: z80cpm program.com [max-instructions]
// Exit status: 0 when the program jumped to 0, 1 on a bad or unreadable file, 2 when the
// instruction limit (default 100 million) ran out.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/z80cpm/z80_cpm.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: z80cpm program.com [max-instructions]\n");
    return 1;
  }
  uint64_t limit = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000000ull;
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "z80cpm: cannot open %s\n", argv[1]);
    return 1;
  }
  // Read at most one byte more than fits, so an oversized file is reported, not cut.
  std::vector<uint8_t> data(z80cpm::Z80CPM_MAX_PROGRAM + 1);
  size_t size = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  std::string out;
  int rc = z80cpm::z80CpmRun(data.data(), size, limit, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (rc == z80cpm::Z80CPM_BAD_PROGRAM)
    std::fprintf(stderr, "z80cpm: %s is empty or larger than %zu bytes\n", argv[1], z80cpm::Z80CPM_MAX_PROGRAM);
  else if (rc == z80cpm::Z80CPM_LIMIT)
    std::fprintf(stderr, "z80cpm: instruction limit reached\n");
  return rc;
}
