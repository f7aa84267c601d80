// Counts the PM_ASSERT failures of a scope, for tests that break a caller's contract on
// purpose: the handler is installed for the counter's lifetime, and the tests expect
// `pmAssertsEnabled ? n : 0` hits so they pass in every build.
#pragma once

#include "foundation/debug/assert.h"

namespace emu::test {

class AssertCounter {
 public:
  AssertCounter() : previous_(pmAssertSetHandler(count)) { hits_ = 0; }
  ~AssertCounter() { pmAssertSetHandler(previous_); }
  AssertCounter(const AssertCounter&) = delete;
  AssertCounter& operator=(const AssertCounter&) = delete;

  int hits() const { return hits_; }
  // What a build with asserts on reports for n broken calls.
  static constexpr int expected(int n) { return pmAssertsEnabled ? n : 0; }

 private:
  static void count(const char*, const char*, int) { ++hits_; }
  static inline int hits_ = 0;
  PmAssertHandler previous_;
};

}  // namespace emu::test
