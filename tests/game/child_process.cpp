/*
 * Launches a program with fork and execve, then polls for its end or for text in a file it writes.
 * The pid from start can go to running repeatedly, but wait reaps the child, so it comes last.
 * Nothing is kept here between calls.
 */
#include "tests/game/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace childprocess {

namespace {

std::vector<std::string> buildEnvironment(const Spec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : spec.unset) drop = drop || u == name;
    // Names in set are dropped too, so the append below leaves no inherited duplicate: with A=1
    // inherited and A=2 in set, the child gets only A=2.
    for (const auto& s : spec.set) drop = drop || s.first == name;
    if (!drop) env.push_back(entry);
  }
  for (const auto& s : spec.set) env.push_back(s.first + "=" + s.second);
  return env;
}

} // namespace

pid_t start(const Spec& spec) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> env = buildEnvironment(spec);
  std::vector<char*> envp;
  // These pointers reach into env's strings, so env must not change or go away before execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args;
  args.push_back(spec.program);
  for (const std::string& a : spec.args) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  // The parent leaves here with the child's pid, or -1; only the child sees 0 and goes on.
  if (pid != 0) return pid;
  // Changing folder first makes relative output and program paths resolve inside workingFolder.
  if (!spec.workingFolder.empty() && chdir(spec.workingFolder.c_str()) != 0) _exit(126);
  const int out = open(spec.stdoutPath.empty() ? "/dev/null" : spec.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(spec.stderrPath.empty() ? "/dev/null" : spec.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) _exit(126);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  execve(spec.program.c_str(), argv.data(), envp.data());
  // Reached only when execve failed. _exit skips the exit handlers and stdio flushing inherited
  // from the parent.
  _exit(127);
}

Result wait(pid_t pid, int timeoutMs) {
  Result result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0) return result;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie stays; its status is not reported,
      // and signal remains 0.
      waitpid(pid, &status, 0);
      result.timedOut = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

bool running(pid_t pid) {
  // WNOWAIT: an ended child stays waitable for wait().
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  // With WNOHANG, a child that has not ended leaves si_pid at 0.
  return info.si_pid == 0;
}

std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool waitForText(const std::string& path, const std::string& text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (readText(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look catches text written during the final sleep, and gives a zero timeout one read.
  return readText(path).find(text) != std::string::npos;
}

} // namespace childprocess
