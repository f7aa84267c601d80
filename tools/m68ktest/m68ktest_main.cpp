// m68ktest: runs 68000 single-step vector files and prints per-file counts per class.
//
//   m68ktest [-v] [folder or file ...]
//
// Without arguments it runs every *.json.bin.gz of $PELLMORA_TESTDATA/m68000-single-step/v1
// (else ../shared/testdata/... beside the source tree). The last line is
// "N passed, M failed", counting only the tests expected to match.
// Exit status: 0 all matched, 1 a test expected to match failed, 2 a missing path, a folder
// without vector files or a file that could not be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/m68ktest/m68k_conformance.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  bool verbose = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) verbose = true;
    else inputs.push_back(argv[i]);
  }
  if (inputs.empty()) {
    const char* env = std::getenv("PELLMORA_TESTDATA");
    std::string base = env && *env ? env : std::string(PELLMORA_SOURCE_DIR) + "/../shared/testdata";
    inputs.push_back(base + "/m68000-single-step/v1");
  }
  std::vector<std::string> files;
  for (const auto& in : inputs) {
    std::error_code ec;
    if (fs::is_directory(in, ec)) {
      const size_t before = files.size();
      for (const auto& e : fs::directory_iterator(in, ec)) {
        const std::string p = e.path().string();
        if (p.size() > 12 && p.compare(p.size() - 12, 12, ".json.bin.gz") == 0) files.push_back(p);
      }
      // A folder with nothing to run is a wrong path, not a pass.
      if (files.size() == before) {
        std::fprintf(stderr, "m68ktest: no vector files (*.json.bin.gz) in %s\n", in.c_str());
        return 2;
      }
    } else if (fs::exists(in, ec)) {
      files.push_back(in);
    } else {
      std::fprintf(stderr, "m68ktest: %s: no such file or folder\n", in.c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  uint64_t passed = 0, failed = 0;
  bool bad = false;
  for (const auto& f : files) {
    const emu::M68kConfFileResult r = emu::m68kConfRunFile(f, verbose ? 20 : 0);
    std::printf("%s\n", emu::m68kConfFormat(r).c_str());
    for (const auto& s : r.firstFailures) std::printf("    %s\n", s.c_str());
    if (!r.error.empty()) bad = true;
    passed += r.passed;
    failed += r.failed[emu::kConfShouldMatch];
  }
  std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(passed),
              static_cast<unsigned long long>(failed));
  return bad ? 2 : (failed ? 1 : 0);
}
