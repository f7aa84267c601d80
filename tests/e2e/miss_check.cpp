// The trace's miss lines against the allow-list (see miss_check.h).

#include "tests/e2e/miss_check.h"

#include <fstream>
#include <sstream>

namespace misscheck {

// Finds resource misses in a trace that nobody has allowed. readAllowList reduces each entry to
// its two words joined by one space, and unexpectedMisses looks up the text after "miss" in that
// set, so the two sides must agree exactly.
bool readAllowList(const std::string& path, std::set<std::string>* allowed, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind, name, extra;
    if (!(words >> kind)) continue;
    if (!(words >> name) || (words >> extra)) {
      *error = path + ":" + std::to_string(number) + ": not \"KIND NAME\"";
      return false;
    }
    allowed->insert(kind + " " + name);
  }
  return true;
}

std::vector<std::string> unexpectedMisses(const std::string& traceText, const std::set<std::string>& allowed) {
  std::vector<std::string> out;
  std::istringstream in(traceText);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" miss ");
    // The first space must be the one before "miss", so exactly one word precedes it: "12 miss a
    // b" yields "a b", while "12 x miss a b" is passed over.
    if (at == std::string::npos || line.find(' ') != at) continue;
    const std::string pair = line.substr(at + 6);
    if (!allowed.count(pair)) out.push_back(pair);
  }
  return out;
}

} // namespace misscheck
