// Crash reports: a child process with the handler crashes in one of the caught ways and
// must end by that same signal, leaving a report that names the signal, the address
// and the call stack.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crash_report.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Through a volatile pointer, so the compiler cannot see the fault and change it.
[[gnu::noinline]] void writeThrough(uintptr_t address) {
  // The volatile sits on the pointer, not on the int, so the address has to be loaded again at run
  // time. Without it a constant 0 could be folded into the store and treated as undefined
  // behaviour.
  int* volatile p = reinterpret_cast<int*>(address);
  *p = 1;
}
// Relies on a CPU that traps integer division by zero, as x86 does. The volatile divisor keeps the
// division from being folded at compile time, and the volatile result keeps it from being dropped
// as unused.
[[gnu::noinline]] void divideByZero() {
  volatile int zero = 0;
  volatile int x = 7 / zero;
  (void)x;
}

enum class Crash { NullWrite, LowAddressWrite, Abort, DivideByZero, Trap };

// Marks rows whose address the parent cannot know in advance. Zero could not serve as the mark,
// because null_write and abort really expect 0 in the report.
constexpr uintptr_t kCodeAddress = ~uintptr_t(0); // any non-zero address (the instruction's)

struct CrashRow {
  const char* name;
  Crash crash;
  int signal;
  const char* signalName;
  uintptr_t address; // expected in the report, or kCodeAddress
};

// Abort and Trap do not return, so they need no break. The other cases return only if the fault
// did not happen, and the child then reaches its last _exit.
void crashNow(Crash crash) {
  switch (crash) {
  case Crash::NullWrite: writeThrough(0); break;
  case Crash::LowAddressWrite: writeThrough(0x48); break;
  case Crash::Abort: std::abort();
  case Crash::DivideByZero: divideByZero(); break;
  case Crash::Trap: __builtin_trap();
  }
}

// Forks a child that installs the handler, sets the folder (or none) and crashes.
// Returns the wait status.
int crashInChild(Crash crash, const std::string& folder, const std::string& stderrPath, pid_t* childOut) {
  const pid_t pid = fork();
  // Each step of the child has its own exit code, 120 to 123, which the parent's failure message
  // prints. _exit is used so that the copied test process runs no exit handlers and flushes no
  // inherited output twice.
  if (pid == 0) {
    // Done before the handler is installed, so that a report sent to stderr, or any message from
    // the steps after it, lands in the file the parent reads.
    FILE* err = std::freopen(stderrPath.c_str(), "w", stderr);
    if (!err) _exit(120);
    if (platformCrashHandlerInstall("Pellmora") != PLATFORM_CRASH_INSTALLED) _exit(121);
    if (!platformCrashSetReportFolder(folder.empty() ? nullptr : folder.c_str())) _exit(122);
    crashNow(crash);
    _exit(123); // the crash did not happen
  }
  *childOut = pid;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Gives bare digits without a prefix or leading zeros, as the expected line already ends in "0x":
// 0x48 becomes "48" and 0 becomes "0".
std::string hex(uintptr_t v) {
  std::ostringstream out;
  out << std::hex << v;
  return out.str();
}

bool skipped() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

class CrashReport : public testing::TestWithParam<CrashRow> {
protected:
  void SetUp() override {
    // A skip here leaves root_ empty and keeps the test body from running, but TearDown still
    // runs, which is why it checks root_ before deleting.
    if (skipped()) GTEST_SKIP() << "sanitizer build: crashes are the sanitizer's to report";
    root_ = testsupport::makeScratchDir("crash");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  std::string root_;
};

TEST_P(CrashReport, ReportNamesSignalAddressAndStackThenTheSignalEndsTheChild) {
  const CrashRow& row = GetParam();
  pid_t child = 0;
  const int status = crashInChild(row.crash, root_, root_ + "/stderr.txt", &child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), row.signal) << "the default action must end the process";

  // The file name carries the child's process id, so the parent can find the report only through
  // the pid that crashInChild hands back.
  const auto bytes = testsupport::readFileBytes(root_ + "/crash-" + std::to_string(child) + ".txt");
  const std::string report(bytes.begin(), bytes.end());
  const std::vector<std::string> lines = linesOf(report);
  ASSERT_GE(lines.size(), 4u) << "a first line and at least three stack lines:\n" << report;
  const std::string prefix =
      "Pellmora crash: signal " + std::to_string(row.signal) + " (" + row.signalName + ") at address 0x";
  // The address of an instruction differs between builds and runs. The line therefore only has to
  // start with the known text and must not end in a plain 0 address, while the other rows are
  // compared whole.
  if (row.address == kCodeAddress) {
    EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
    EXPECT_NE(lines[0], prefix + "0") << "the faulting instruction's address";
  } else {
    EXPECT_EQ(lines[0], prefix + hex(row.address));
  }
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].find("[0x"), std::string::npos) << lines[i];
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CrashReport,
    testing::Values(CrashRow{"null_write", Crash::NullWrite, SIGSEGV, "SIGSEGV", 0},
                    CrashRow{"low_address_write", Crash::LowAddressWrite, SIGSEGV, "SIGSEGV", 0x48},
                    // Sent by the process itself: no faulting address.
                    CrashRow{"abort", Crash::Abort, SIGABRT, "SIGABRT", 0},
                    CrashRow{"trap", Crash::Trap, SIGILL, "SIGILL", kCodeAddress},
                    CrashRow{"divide_by_zero", Crash::DivideByZero, SIGFPE, "SIGFPE", kCodeAddress}),
    [](const testing::TestParamInfo<CrashRow>& i) { return std::string(i.param.name); });

// TEST_F runs this once with no row attached, although the fixture takes parameters, so GetParam()
// must not be called here.
TEST_F(CrashReport, WithoutAFolderTheReportGoesToStderr) {
  pid_t child = 0;
  const int status = crashInChild(Crash::NullWrite, "", root_ + "/stderr.txt", &child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const auto bytes = testsupport::readFileBytes(root_ + "/stderr.txt");
  const std::vector<std::string> lines = linesOf(std::string(bytes.begin(), bytes.end()));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Pellmora crash: signal 11 (SIGSEGV) at address 0x0");
  EXPECT_FALSE(fs::exists(root_ + "/crash-" + std::to_string(child) + ".txt"));
}

TEST_F(CrashReport, AFolderThatCannotTakeTheFileFallsBackToStderr) {
  pid_t child = 0;
  // The child exits with 122 if the setter refuses its folder. Ending by a signal therefore also
  // shows that a missing folder is accepted when set, and that the fallback is chosen only at the
  // crash.
  const int status = crashInChild(Crash::NullWrite, root_ + "/missing/folder", root_ + "/stderr.txt", &child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto bytes = testsupport::readFileBytes(root_ + "/stderr.txt");
  EXPECT_EQ(linesOf(std::string(bytes.begin(), bytes.end())).at(0), "Pellmora crash: signal 11 (SIGSEGV) at address 0x0");
}

TEST_F(CrashReport, EngineSeparatorsAndATrailingOneNameTheSameFolder) {
  std::string engineForm = root_ + "\\";
  for (char& c : engineForm)
    if (c == '/') c = '\\';
  pid_t child = 0;
  const int status = crashInChild(Crash::NullWrite, engineForm, root_ + "/stderr.txt", &child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(root_ + "/crash-" + std::to_string(child) + ".txt"));
  // A folder too long for the handler's buffer is refused, not cut into another one.
  EXPECT_EQ(platformCrashSetReportFolder(("/" + std::string(5000, 'a')).c_str()), 0);
  // This call and the one before it run in the test process itself, not in a child, so ending with
  // null leaves no folder set for later tests.
  EXPECT_EQ(platformCrashSetReportFolder(nullptr), 1);
}

} // namespace
