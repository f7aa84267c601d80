// PM_ASSERT (platform/assert.h): on in Debug and sanitizer builds, compiled out in
// Release; the handler is replaceable so contract tests run in every build.
#include <gtest/gtest.h>

#include "platform/assert.h"

namespace {

int gHits = 0;
const char* gLastExpression = nullptr;
void countingHandler(const char* expression, const char*, int) {
  ++gHits;
  gLastExpression = expression;
}

int gEvaluations = 0;
bool evaluateFalse() {
  ++gEvaluations;
  return false;
}

TEST(Assert, CountingHandlerSeesFailuresOnlyWhenEnabled) {
  gHits = 0;
  gEvaluations = 0;
  const PmAssertHandler before = pmAssertSetHandler(countingHandler);
  PM_ASSERT(1 + 1 == 2 && "never fires");
  PM_ASSERT(evaluateFalse() && "the caller passed a bad thing");
  pmAssertSetHandler(before);
  EXPECT_EQ(gHits, pmAssertsEnabled ? 1 : 0);
  // Release does not even evaluate the condition.
  EXPECT_EQ(gEvaluations, pmAssertsEnabled ? 1 : 0);
  if (pmAssertsEnabled) {
    EXPECT_NE(std::string(gLastExpression).find("the caller passed a bad thing"), std::string::npos);
  }
}

TEST(AssertDeathTest, DefaultHandlerNamesTheMistakeAndAborts) {
  if (!pmAssertsEnabled) GTEST_SKIP() << "asserts are compiled out in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(PM_ASSERT(false && "released a record twice"), "assertion failed: .*released a record twice");
}

} // namespace
