// The shared test helpers that tests rely on to be exact.

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(ReplaceAll, ATargetHoldingThePatternIsNotScannedAgain) {
  // A scratch folder is random: "/tmp/x-jGOUT8" once made a placeholder loop endless.
  EXPECT_EQ(testsupport::replaceAll("--out OUT --in OUT", "OUT", "/tmp/x-jGOUT8"), "--out /tmp/x-jGOUT8 --in /tmp/x-jGOUT8");
  EXPECT_EQ(testsupport::replaceAll("OUTOUT", "OUT", "O"), "OO");
  EXPECT_EQ(testsupport::replaceAll("none", "OUT", "x"), "none");
  EXPECT_EQ(testsupport::replaceAll("abc", "", "x"), "abc");
}

} // namespace
