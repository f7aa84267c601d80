// skipOrFailWhenCi: a skip with the reason outside CI, a failure with it when CI is set.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ci_skip.h"

namespace {

// Sets CI (or removes it for null) for one scope.
class ScopedCi {
public:
  explicit ScopedCi(const char* value) {
    if (const char* old = std::getenv("CI")) saved_ = old;
    if (value) {
      setenv("CI", value, 1);
    } else {
      unsetenv("CI");
    }
  }
  ~ScopedCi() {
    if (saved_) {
      setenv("CI", saved_->c_str(), 1);
    } else {
      unsetenv("CI");
    }
  }

private:
  std::optional<std::string> saved_;
};

// The results skipOrFailWhenCi reports, captured into *results instead of ending this test.
void resultsOf(const char* ci, testing::TestPartResultArray* results) {
  ScopedCi scope(ci);
  testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                     results);
  testsupport::skipOrFailWhenCi("vectors missing");
}

TEST(CiSkip, SkipsWithTheReasonOutsideCi) {
  for (const char* ci : {static_cast<const char*>(nullptr), ""}) {
    testing::TestPartResultArray results;
    resultsOf(ci, &results);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.GetTestPartResult(0).skipped());
    EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("vectors missing"), std::string::npos);
  }
}

TEST(CiSkip, FailsWithTheReasonWhenCiIsSet) {
  for (const char* ci : {"1", "true"}) {
    testing::TestPartResultArray results;
    resultsOf(ci, &results);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.GetTestPartResult(0).fatally_failed());
    EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("vectors missing"), std::string::npos);
  }
}

} // namespace
