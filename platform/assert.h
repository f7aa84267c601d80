// Programmer errors: a caller broke a documented contract (released a record twice, freed a
// pointer it does not own, passed a null job, an index from code out of range).
//  - PM_ASSERT(cond && "what the caller got wrong") calls the assert handler when cond is
//    false. The default handler prints the message, file and line on stderr and aborts.
//  - Asserts are on in Debug and sanitizer builds (PELLMORA_ASSERTS=1) and compile out in
//    Release, where the code's own refusal of the bad call is what remains.
//  - Bad input from files never asserts: it keeps its failure code.
//  - Tests that break a contract on purpose install a counting handler and expect
//    `pmAssertsEnabled ? n : 0` hits, so they pass in every build.
//  - Header only: every layer (platform, foundation, emulator, tools) may use it without
//    linking anything. Include it as "foundation/debug/assert.h".
//  - Results: none; PM_ASSERT is an expression of type void.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>

using PmAssertHandler = void (*)(const char* expression, const char* file, int line);

namespace pmassert_detail {

inline void printAndAbort(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
  std::fflush(stderr);
  std::abort();
}

// One slot per program (an inline function's static is shared by every translation unit).
inline std::atomic<PmAssertHandler>& handlerSlot() {
  static std::atomic<PmAssertHandler> slot{printAndAbort};
  return slot;
}

} // namespace pmassert_detail

// Installs the handler called by a failing PM_ASSERT; null restores the default (print and
// abort). Returns the handler that was installed before. Not thread-safe against a
// concurrent failure: tests install it before they start threads.
inline PmAssertHandler pmAssertSetHandler(PmAssertHandler handler) {
  return pmassert_detail::handlerSlot().exchange(handler ? handler : pmassert_detail::printAndAbort);
}

// Reports a failed assertion to the installed handler. Returns when the handler returns.
[[gnu::cold, gnu::noinline]] inline void pmAssertFail(const char* expression, const char* file, int line) {
  pmassert_detail::handlerSlot().load()(expression, file, line);
}

#if defined(PELLMORA_ASSERTS) && PELLMORA_ASSERTS
inline constexpr bool pmAssertsEnabled = true;
#define PM_ASSERT(cond) ((cond) ? static_cast<void>(0) : pmAssertFail(#cond, __FILE__, __LINE__))
#else
inline constexpr bool pmAssertsEnabled = false;
// Still type-checked, never evaluated.
#define PM_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
