// Runs a program as a child process with an environment and working folder of its own,
// its output captured in files: the game's tests start `pellmora` this way so every run
// is hermetic (scratch XDG folders, scratch working folder).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace childprocess {

struct Spec {
  std::string program;
  std::vector<std::string> args; // after argv[0]
  // The parent's environment minus these names, plus `set` (set wins).
  std::vector<std::string> unset;
  std::vector<std::pair<std::string, std::string>> set;
  std::string workingFolder;
  std::string stdoutPath; // files the child's output goes to
  std::string stderrPath;
};

struct Result {
  bool exited = false;   // ended by exit (exitCode valid)
  int exitCode = -1;
  int signal = 0;        // ended by this signal
  bool timedOut = false; // killed after the time-out
};

// Starts the child; -1 when fork failed.
pid_t start(const Spec& spec);
// Waits for the child at most timeoutMs, then kills it (SIGKILL) and reports timedOut.
Result wait(pid_t pid, int timeoutMs);
// True when the child is still running (not reaped).
bool running(pid_t pid);
// Polls the file until it holds `text` or timeoutMs passed.
bool waitForText(const std::string& path, const std::string& text, int timeoutMs);

std::string readText(const std::string& path);

} // namespace childprocess
