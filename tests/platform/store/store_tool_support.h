// Running storetool from the tests.
#pragma once

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace storetest {

// Runs storetool as a child process and turns its output, and the values expected in it, into
// forms a test can compare. runTool forks, points the child's stdout and stderr at two pipes,
// reads both to their end and only then waits for the child, so a ToolRun holds the complete text
// of both streams. The hex helpers build the lower-case byte strings and tsvRows splits
// tab-separated text into rows. Nothing is kept between calls.
struct ToolRun {
  // Stays -1 when the pipes cannot be made, and is also -1 when the child did not exit by itself,
  // for instance when a signal ended it.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs storetool with args; captures both streams.
inline ToolRun runTool(const std::vector<std::string>& args) {
  ToolRun r;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    std::vector<char*> argv;
    std::string tool = STORETOOL_PATH;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit keeps the forked child from running the test program's
    // exit handlers.
    _exit(127);
  }
  // The parent must drop its write ends, or read would never report the end of a stream.
  close(outPipe[1]);
  close(errPipe[1]);
  // Both pipes are drained together so a chatty child never blocks on a full one.
  fd_set fds;
  bool outOpen = true, errOpen = true;
  char buf[4096];
  while (outOpen || errOpen) {
    // select overwrites the set, so it is filled again on each pass with the streams still open.
    FD_ZERO(&fds);
    if (outOpen) FD_SET(outPipe[0], &fds);
    if (errOpen) FD_SET(errPipe[0], &fds);
    if (select(std::max(outPipe[0], errPipe[0]) + 1, &fds, nullptr, nullptr, nullptr) < 0) break;
    if (outOpen && FD_ISSET(outPipe[0], &fds)) {
      ssize_t n = read(outPipe[0], buf, sizeof buf);
      if (n <= 0) outOpen = false;
      else r.out.append(buf, static_cast<size_t>(n));
    }
    if (errOpen && FD_ISSET(errPipe[0], &fds)) {
      ssize_t n = read(errPipe[0], buf, sizeof buf);
      if (n <= 0) errOpen = false;
      else r.err.append(buf, static_cast<size_t>(n));
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s.push_back(kDigits[c >> 4]);
    s.push_back(kDigits[c & 15]);
  }
  return s;
}

inline std::string detailsHex(const std::vector<int32_t>& details) {
  std::string bytes;
  for (int32_t d : details) {
    uint32_t v = static_cast<uint32_t>(d);
    // Lowest byte first on any host: 1 becomes 01000000 and -1 becomes ffffffff.
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(v >> (8 * b)));
  }
  return toHex(bytes);
}

inline std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    // A last line without a newline still counts as a row.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    std::vector<std::string> fields;
    size_t f = 0;
    for (;;) {
      size_t tab = line.find('\t', f);
      fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
      if (tab == std::string::npos) break;
      f = tab + 1;
    }
    rows.push_back(fields);
    at = nl + 1;
  }
  return rows;
}

} // namespace storetest
