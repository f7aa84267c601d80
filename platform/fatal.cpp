/*
 * Sends fatal messages through one atomically replaceable hook, which is never null because stderr
 * output stands in for it.
 */
#include "platform/fatal.h"

#include <atomic>
#include <cstdio>

namespace {

void fatalToStderr(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

std::atomic<PlatformFatalHook> g_fatalHook{fatalToStderr};

} // namespace

// Null texts become "" here, so hooks can use both pointers unchecked.
void platformFatalMessage(const char* text, const char* caption) {
  g_fatalHook.load()(text ? text : "", caption ? caption : "");
}

PlatformFatalHook platformSetFatalHook(PlatformFatalHook hook) {
  return g_fatalHook.exchange(hook ? hook : fatalToStderr);
}

PlatformFatalHook platformFatalDefaultHook() { return fatalToStderr; }
