// Counting PM_ASSERT failures in tests that break a contract on purpose.
#pragma once

#include <atomic>
#include <string>

#include "foundation/debug/assert.h"

namespace testsupport {

// Installs a handler that counts failed PM_ASSERTs (instead of aborting) for one scope and
// restores the previous handler at its end. Tests expect `expected(n)` hits, which is n
// when asserts are on and 0 when they are compiled out, so they pass in every build.
// One at a time; install it before the test starts threads.
class ScopedAssertCounter {
public:
  ScopedAssertCounter() : previous_(pmAssertSetHandler(count)) {
    hits().store(0);
    last() = "";
  }
  ~ScopedAssertCounter() { pmAssertSetHandler(previous_); }
  ScopedAssertCounter(const ScopedAssertCounter&) = delete;
  ScopedAssertCounter& operator=(const ScopedAssertCounter&) = delete;

  int hitCount() const { return hits().load(); }
  // The expression text of the last failed assert ("" when none).
  std::string lastExpression() const { return last(); }
  static int expected(int n) { return pmAssertsEnabled ? n : 0; }

private:
  static std::atomic<int>& hits() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::string& last() {
    static std::string text;
    return text;
  }
  static void count(const char* expression, const char*, int) {
    hits().fetch_add(1);
    last() = expression ? expression : "";
  }

  PmAssertHandler previous_;
};

} // namespace testsupport
