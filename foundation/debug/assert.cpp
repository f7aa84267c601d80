/*
 * Sends failed assertions to one atomically swapped handler, which by default prints to stderr and
 * aborts.
 */
#include "foundation/debug/assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void assertPrintAndAbort(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
  std::fflush(stderr);
  std::abort();
}

std::atomic<PmAssertHandler> gAssertHandler{assertPrintAndAbort};

} // namespace

PmAssertHandler pmAssertSetHandler(PmAssertHandler handler) {
  // Null selects the default, so the stored handler is never null and pmAssertFail can call it
  // unchecked.
  return gAssertHandler.exchange(handler ? handler : assertPrintAndAbort);
}

void pmAssertFail(const char* expression, const char* file, int line) {
  gAssertHandler.load()(expression, file, line);
}
