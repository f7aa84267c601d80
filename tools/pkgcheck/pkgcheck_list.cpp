// pkgcheck's checklist parser.
#include <cstring>

#include "tools/pkgcheck/pkgcheck.h"

namespace pkgcheck {

namespace {

// args is the exact number of words the header must have after the kind, counted after an events
// name has been joined.
struct KindRow {
  const char* word;
  Kind kind;
  size_t args;
};
// The rows must stand in the order of Kind, because kindWord() indexes by the enum value. The
// assertion below checks the number of rows, not their order.
constexpr KindRow kKinds[] = {
    {"entries", Kind::Entries, 0}, {"atlas", Kind::Atlas, 2},   {"widgets", Kind::Widgets, 1},
    {"strings", Kind::Strings, 1}, {"events", Kind::Events, 1}, {"trees", Kind::Trees, 0},
    {"shaders", Kind::Shaders, 0}, {"startstates", Kind::StartStates, 1},
};
static_assert(sizeof kKinds / sizeof kKinds[0] == size_t(Kind::StartStates) + 1, "one row per kind");

// Counting '\r' as space lets trimmed() drop it from files with CRLF line ends.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The line without its comment: a '#' at the start or after white space.
std::string uncommented(const std::string& line) {
  // "Door#2" stays whole, while "Door # two" is cut to "Door " and trimmed by the caller.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || isSpace(line[i - 1]))) return line.substr(0, i);
  return line;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !isSpace(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Returns false so that the parser can set the error and leave in one statement.
bool fail(std::string& error, const std::string& file, uint32_t line, const std::string& what) {
  error = file + ":" + std::to_string(line) + ": " + what;
  return false;
}

} // namespace

// Outside the unnamed namespace because pkgcheck_run.cpp declares and calls it too.
const char* kindWord(Kind kind) { return kKinds[size_t(kind)].word; }

bool pkgcheckParse(const std::string& text, const std::string& file, std::vector<Section>& out, std::string& error) {
  out.clear();
  // Names are later passed on as C strings, which a NUL would cut short. The reported line is 1
  // plus the newlines before the NUL.
  if (text.find('\0') != std::string::npos) {
    uint32_t line = 1;
    for (size_t i = 0; i < text.find('\0'); ++i) line += text[i] == '\n';
    return fail(error, file, line, "a NUL byte (not a text file)");
  }
  uint32_t lineNo = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(uncommented(text.substr(at, end - at)));
    // For a last line without a newline this steps past the size, which ends the loop.
    at = end + 1;
    // Counted before blank lines are skipped, so that the numbers match the file.
    ++lineNo;
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail(error, file, lineNo, "a section header without its closing ']'");
      const std::vector<std::string> w = words(line.substr(1, line.size() - 2));
      if (w.empty()) return fail(error, file, lineNo, "an empty section header");
      const KindRow* row = nullptr;
      for (const KindRow& k : kKinds)
        if (w[0] == k.word) row = &k;
      if (!row) return fail(error, file, lineNo, "unknown kind \"" + w[0] + "\"");
      // A bank's name may hold spaces ("Master Bank"): the rest of the header is one word.
      std::vector<std::string> args(w.begin() + 1, w.end());
      // Must come before the count check, which allows one word. Words are joined by single
      // spaces, so a run of spaces in the header becomes one.
      if (row->kind == Kind::Events && args.size() > 1) {
        std::string joined = args[0];
        for (size_t i = 1; i < args.size(); ++i) joined += " " + args[i];
        args.assign(1, joined);
      }
      if (args.size() != row->args)
        return fail(error, file, lineNo,
                    "[" + w[0] + "] takes " + std::to_string(row->args) + " word(s) after the kind, not " +
                        std::to_string(args.size()));
      out.push_back(Section{row->kind, args, lineNo, {}});
      continue;
    }
    if (out.empty()) return fail(error, file, lineNo, "a name before any [kind] header");
    if (out.back().kind == Kind::StartStates) {
      const std::vector<std::string> w = words(line);
      if (w.size() != 2 || (w[1] != "1" && w[1] != "2"))
        return fail(error, file, lineNo, "a start state is \"NAME 1\" or \"NAME 2\" (its players)");
    }
    // A start-state line is stored whole, with its player digit; checkStartStates() splits it and
    // relies on the form checked above.
    out.back().names.push_back(Name{line, lineNo});
  }
  return true;
}

} // namespace pkgcheck
