// Crash reports. The folder and the program name are prepared outside the handler; the
// handler only assembles the file name (the pid is read then, so a forked child names
// its own report) and writes.

#include "platform/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT"};
static_assert(sizeof kSignals / sizeof kSignals[0] == sizeof kSignalNames / sizeof kSignalNames[0]);

constexpr size_t kFolderChars = 4096;
constexpr size_t kNameChars = 64;
constexpr size_t kAltStackBytes = 64 * 1024;
constexpr int kMaxFrames = 64;

// Published only while whole: the setter withdraws it, rewrites it, publishes it again.
char g_folderText[kFolderChars];
std::atomic<const char*> g_folder{nullptr};
char g_programName[kNameChars] = "program";
std::atomic<bool> g_installed{false};

// [SECTION] Async-signal-safe text

struct Line {
  char text[kFolderChars + 128];
  size_t length = 0;
  void put(const char* s) {
    while (*s && length + 1 < sizeof text) text[length++] = *s++;
    text[length] = 0;
  }
  void putDecimal(uint64_t v) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (n && length + 1 < sizeof text) text[length++] = digits[--n];
    text[length] = 0;
  }
  void putHex(uint64_t v) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v);
    while (n && length + 1 < sizeof text) text[length++] = digits[--n];
    text[length] = 0;
  }
};

void writeAll(int fd, const char* p, size_t n) {
  while (n) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

const char* signalName(int sig) {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) return kSignalNames[i];
  return "unknown";
}

int openReport() {
  const char* folder = g_folder.load(std::memory_order_acquire);
  if (!folder) return -1;
  Line path;
  path.put(folder);
  path.put("/crash-");
  path.putDecimal(static_cast<uint64_t>(getpid()));
  path.put(".txt");
  return open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

[[maybe_unused]] void crashHandler(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  int fd = openReport();
  const bool toFile = fd >= 0;
  if (!toFile) fd = STDERR_FILENO;

  // Only faults the kernel raised carry an address; a signal sent by a process (abort,
  // kill) has its sender's pid in that place.
  const uint64_t address = info && info->si_code > 0 ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  Line line;
  line.put(g_programName);
  line.put(" crash: signal ");
  line.putDecimal(static_cast<uint64_t>(sig));
  line.put(" (");
  line.put(signalName(sig));
  line.put(") at address 0x");
  line.putHex(address);
  line.put("\n");
  writeAll(fd, line.text, line.length);

  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, fd);
  if (toFile) close(fd);

  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  errno = savedErrno;
  // Blocked while this handler runs; delivered with the default action on return.
  raise(sig);
}

[[maybe_unused]] bool debuggerAttached() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  const char* tracer = std::strstr(text, "TracerPid:");
  if (!tracer) return false;
  tracer += 10;
  while (*tracer == ' ' || *tracer == '\t') ++tracer;
  return *tracer != '0';
}

[[maybe_unused]] void copyName(const char* name) {
  size_t i = 0;
  if (name)
    for (; i + 1 < kNameChars && name[i]; ++i) g_programName[i] = name[i];
  g_programName[i] = 0;
}

} // namespace

int32_t platformCrashHandlerInstall(const char* programName) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)programName;
  return PLATFORM_CRASH_SANITIZER;
#else
  if (g_installed.load()) {
    copyName(programName);
    return PLATFORM_CRASH_INSTALLED;
  }
  if (debuggerAttached()) return PLATFORM_CRASH_DEBUGGER;
  copyName(programName);

  // backtrace loads its unwinder on first use, which must not happen inside the handler.
  void* warmUp[4];
  backtrace(warmUp, 4);

  void* stackBlock = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stackBlock == MAP_FAILED) return PLATFORM_CRASH_FAILED;
  stack_t stack{};
  stack.ss_sp = stackBlock;
  stack.ss_size = kAltStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(stackBlock, kAltStackBytes);
    return PLATFORM_CRASH_FAILED;
  }
  struct sigaction action {};
  action.sa_sigaction = crashHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) {
    if (sigaction(sig, &action, nullptr) != 0) return PLATFORM_CRASH_FAILED;
  }
  // The stack stays mapped for the life of the process: the handler may run at any time.
  g_installed.store(true);
  return PLATFORM_CRASH_INSTALLED;
#endif
}

int32_t platformCrashSetReportFolder(const char* folder) {
  g_folder.store(nullptr, std::memory_order_release);
  if (!folder || !folder[0]) return 1;
  size_t n = std::strlen(folder);
  // Room for "/crash-", 20 digits and ".txt" in the handler's line.
  if (n + 40 >= kFolderChars) return 0;
  std::memcpy(g_folderText, folder, n + 1);
  for (char* p = g_folderText; *p; ++p)
    if (*p == '\\') *p = '/';
  while (n > 1 && g_folderText[n - 1] == '/') g_folderText[--n] = 0;
  g_folder.store(g_folderText, std::memory_order_release);
  return 1;
}
