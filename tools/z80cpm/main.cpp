// z80cpm: runs a CP/M-style .com program on the Z80 core and prints what it prints, as it
// prints it.
//
// Usage: z80cpm program.com [max-instructions]
// max-instructions: 1 .. 10^12 (decimal, or hexadecimal after 0x), default 100 million.
// Exit status: 0 when the program jumped to 0, 1 on bad arguments, a bad or unreadable file
// or output that cannot be written, 2 when the instruction limit ran out.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_number.h"
#include "tools/z80cpm/z80_cpm.h"

namespace {

constexpr uint64_t kMaxInstructions = 1000000000000ull;

bool writeStdout(const char* data, size_t size, void*) { return std::fwrite(data, 1, size, stdout) == size; }

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: z80cpm program.com [max-instructions]\n");
    return 1;
  }
  uint64_t limit = 100000000ull;
  if (argc > 2 && (!toolsupport::toolParseNumber(argv[2], kMaxInstructions, limit) || limit == 0)) {
    std::fprintf(stderr, "z80cpm: max-instructions must be a number 1 .. %llu\n",
                 static_cast<unsigned long long>(kMaxInstructions));
    return 1;
  }
  std::vector<uint8_t> data;
  std::string error;
  if (!toolsupport::toolReadFile(argv[1], z80cpm::Z80CPM_MAX_PROGRAM, data, error)) {
    std::fprintf(stderr, "z80cpm: %s\n", error.c_str());
    return 1;
  }
  const int rc = z80cpm::z80CpmRun(data.data(), data.size(), limit, writeStdout, nullptr);
  const bool flushed = std::fflush(stdout) == 0;
  if (rc == z80cpm::Z80CPM_BAD_PROGRAM) {
    std::fprintf(stderr, "z80cpm: %s is empty\n", argv[1]);
    return 1;
  }
  if (rc == z80cpm::Z80CPM_OUTPUT_STOPPED || !flushed) {
    std::fprintf(stderr, "z80cpm: cannot write the program's output\n");
    return 1;
  }
  if (rc == z80cpm::Z80CPM_LIMIT) std::fprintf(stderr, "z80cpm: instruction limit reached\n");
  return rc;
}
