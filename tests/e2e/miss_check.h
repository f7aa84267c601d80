// The trace's "miss KIND NAME" lines against tests/e2e/allowed_misses.txt.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace misscheck {

// The "KIND NAME" pairs of an allow-list file: '#' starts a comment, blank lines are
// skipped. false with *error for an unreadable file or a line that is not two words.
bool readAllowList(const std::string& path, std::set<std::string>* allowed, std::string* error);

// The "KIND NAME" of each miss line of the trace text not in allowed, in trace order.
std::vector<std::string> unexpectedMisses(const std::string& traceText, const std::set<std::string>& allowed);

} // namespace misscheck
