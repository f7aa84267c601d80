// pkgcheck's command line.
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/pkgcheck/pkgcheck.h"

namespace pkgcheck {

int pkgcheckMain(int argc, const char* const* argv) {
  // A leading '-' in either argument is a usage error, so a lone "-" does not mean standard input.
  if (argc != 3 || std::strncmp(argv[1], "-", 1) == 0 || std::strncmp(argv[2], "-", 1) == 0) {
    std::fprintf(stderr, "usage: pkgcheck PACKAGE CHECKLIST\n");
    return 2;
  }
  const std::string checklist = argv[2];
  // Opened before pkgcheckRun() changes the working folder, so a relative path counts from the
  // caller's folder.
  std::ifstream in(checklist, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pkgcheck: cannot read the checklist %s\n", checklist.c_str());
    return 2;
  }
  std::string text;
  char chunk[65536];
  // The last short read sets the fail state but still delivers bytes, hence gcount: 70000 bytes
  // arrive as 65536 and then 4464.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, size_t(in.gcount()));
    if (text.size() > PKGCHECK_MAX_CHECKLIST_BYTES) {
      std::fprintf(stderr, "pkgcheck: the checklist %s is larger than %zu bytes\n", checklist.c_str(),
                   PKGCHECK_MAX_CHECKLIST_BYTES);
      return 2;
    }
  }
  // A normal end of file sets eof and fail but not bad, so this catches real read errors.
  if (in.bad()) {
    std::fprintf(stderr, "pkgcheck: cannot read the checklist %s\n", checklist.c_str());
    return 2;
  }
  std::vector<Section> sections;
  std::string error;
  if (!pkgcheckParse(text, checklist, sections, error)) {
    std::fprintf(stderr, "pkgcheck: %s\n", error.c_str());
    return 2;
  }
  return pkgcheckRun(argv[1], checklist, sections, stdout);
}

} // namespace pkgcheck
