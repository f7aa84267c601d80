/*
 * Records SIGINT and SIGTERM in one atomic flag that is polled later, so no shut-down work runs
 * inside the handler.
 */
#include "platform/quit_signal.h"

#include <signal.h>

#include <atomic>

namespace {

// Lock-free, so the handler may store it.
std::atomic<int32_t> g_quit{0};
static_assert(std::atomic<int32_t>::is_always_lock_free);

void quitHandler(int) { g_quit.store(1, std::memory_order_relaxed); }

} // namespace

int32_t platformQuitSignalsInstall() {
  struct sigaction action {};
  action.sa_handler = quitHandler;
  // Lets many interrupted system calls resume by themselves instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  int32_t ok = 1;
  for (int sig : {SIGINT, SIGTERM}) {
    if (sigaction(sig, &action, nullptr) != 0) ok = 0;
  }
  return ok;
}

int32_t platformQuitSignalled() { return g_quit.load(std::memory_order_relaxed); }

void platformQuitSignalClear() { g_quit.store(0, std::memory_order_relaxed); }
