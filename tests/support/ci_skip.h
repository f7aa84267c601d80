// Skipping a test whose tool or data is missing, without losing coverage on CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// True when the environment variable CI is set and not empty.
inline bool runningInCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

// Outside CI the current test is skipped with `reason`; with CI set it fails with it, since
// there a missing assembler or test-vector folder means lost coverage. Call it from a test
// body or SetUp as `return testsupport::skipOrFailWhenCi("...");` so the test stops there.
inline void skipOrFailWhenCi(const std::string& reason) {
  if (runningInCi()) {
    GTEST_FAIL() << reason << " (CI is set, so this prerequisite is required)";
  }
  GTEST_SKIP() << reason;
}

} // namespace testsupport
