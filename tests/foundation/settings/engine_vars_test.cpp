// Engine variables: case-folded names, the limit of 32, nulls before set-up.
#include <gtest/gtest.h>

#include <string>

#include "foundation/settings/engine_vars.h"
#include "foundation/text/name_hash.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Checks the engine variable store through its public calls: the first request for a name creates
// the variable, and later requests in another letter case return the same pointer. Set-up and
// shutdown run around each test, so none starts with variables left by another. Two tests also
// shut down midway, and the last of them reaches shutdown twice in a row.
class EngineVars : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(engineVarsInit(), 1); }
  void TearDown() override { engineVarsShutdown(); }
};

TEST_F(EngineVars, NameCaseDoesNotMatter) {
  int32_t* vsync = engineVarGetInt("VSYNC");
  ASSERT_NE(vsync, nullptr);
  *vsync = 1;
  EXPECT_EQ(engineVarGetInt("VSYNC"), vsync);
  EXPECT_EQ(engineVarGetInt("vsync"), vsync);
  EXPECT_EQ(*engineVarGetInt("VSync"), 1);
  EXPECT_EQ(engineVarCount(), 1);
  EXPECT_EQ(hashMapFind(engineVarMap(), nameHash("RES_X")), nullptr) << "asking the map creates nothing";
  EXPECT_EQ(engineVarCount(), 1);
}

TEST_F(EngineVars, ThirtyThirdVariableFailsAndNewOnesStartAtZero) {
  for (int i = 0; i < ENGINE_VAR_MAX; ++i) {
    int32_t* v = engineVarGetInt(("VAR_" + std::to_string(i)).c_str());
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(*v, 0);
    *v = 0x5A5A5A5A;
  }
  EXPECT_EQ(engineVarGet("ONE_TOO_MANY"), nullptr) << "the 33rd would overflow the value block";
  EXPECT_EQ(engineVarCount(), ENGINE_VAR_MAX);
  // Asked for in lower case on purpose: with the table full, VAR_31 must still be matched and not
  // refused as new.
  EXPECT_EQ(*engineVarGetInt("var_31"), 0x5A5A5A5A) << "existing ones are still found when full";

  // Without clearing, the pattern left in all 32 values would show up here.
  engineVarsShutdown();
  ASSERT_EQ(engineVarsInit(), 1);
  EXPECT_EQ(*engineVarGetInt("FULLSCREEN"), 0) << "storage reused from the last run is cleared";
}

TEST_F(EngineVars, UnnamedAndUninitialisedGiveNull) {
  EXPECT_EQ(engineVarGet(nullptr), nullptr);
  EXPECT_EQ(engineVarGet(""), nullptr);
  engineVarsShutdown();
  EXPECT_EQ(engineVarGet("VSYNC"), nullptr);
}

} // namespace
