// z80test: runs the Z80 core over a folder of single-step vector files.
//
// Usage: z80test [folder] [max-tests-per-file] [name-filter]
// The folder defaults to $PELLMORA_TESTDATA/z80-single-step/v1; max-tests-per-file is a
// number (decimal, or hexadecimal after 0x), 0 for every test. Prints one line per file,
// the deliberate-behaviour counts, then "N passed, M failed" over the "should match" class.
// Exit status 0 when nothing in the "should match" class failed, 1 when something failed or
// a file could not be read, 2 on bad arguments or a folder without vector files.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/toolsupport/tool_number.h"
#include "tools/z80test/z80_conformance.h"

int main(int argc, char** argv) {
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
  } else {
    const char* env = std::getenv("PELLMORA_TESTDATA");
    folder = std::string(env ? env : Z80TEST_DATA_DIR) + "/z80-single-step/v1";
  }
  if (argc > 4) {
    std::fprintf(stderr, "usage: z80test [folder] [max-tests-per-file] [name-filter]\n");
    return 2;
  }
  uint64_t maxTests = 0;
  if (argc > 2 && !toolsupport::toolParseNumber(argv[2], UINT32_MAX, maxTests)) {
    std::fprintf(stderr, "z80test: max-tests-per-file must be a number 0 .. %u (0: every test)\n", UINT32_MAX);
    return 2;
  }
  std::string filter = argc > 3 ? argv[3] : "";
  auto files = z80conf::z80ConfListFiles(folder);
  if (files.empty()) {
    std::fprintf(stderr, "z80test: no vector files (*.json.gz) in %s\n", folder.c_str());
    return 2;
  }
  uint64_t passed = 0, failed = 0, errors = 0;
  uint64_t byClass[z80conf::Z80CONF_CLASS_COUNT] = {};
  for (const auto& f : files) {
    if (!filter.empty() && f.find(filter) == std::string::npos) continue;
    auto r = z80conf::z80ConfRunFile(f, uint32_t(maxTests));
    std::string base = f.substr(f.find_last_of('/') + 1);
    if (!r.error.empty()) {
      std::printf("%s: error: %s\n", base.c_str(), r.error.c_str());
      ++errors;
      continue;
    }
    uint32_t deliberate = 0;
    for (int c = 1; c < z80conf::Z80CONF_CLASS_COUNT; ++c) deliberate += r.failed[c];
    std::printf("%s: %u tests, %u passed, %u failed, %u deliberate\n", base.c_str(), r.tests, r.passed,
                r.failed[0], deliberate);
    for (const auto& s : r.firstFailures) std::printf("  %s\n", s.c_str());
    // The "should match" class counts tests without a deliberate difference.
    passed += r.passed;
    failed += r.failed[0];
    for (int c = 0; c < z80conf::Z80CONF_CLASS_COUNT; ++c) byClass[c] += r.failed[c];
  }
  for (int c = 1; c < z80conf::Z80CONF_CLASS_COUNT; ++c)
    std::printf("deliberate: %s: %llu\n", z80conf::z80ConfClassName(c), (unsigned long long)byClass[c]);
  std::printf("%llu passed, %llu failed\n", (unsigned long long)passed, (unsigned long long)failed);
  return failed || errors ? 1 : 0;
}
