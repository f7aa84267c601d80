// Project settings line ends: a CR by itself ends a line just as an LF does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "foundation/settings/settings.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Puts one small settings text, written with four kinds of line end, through the settings store
// and expects the same three entries from each. The fixture starts the store before a row and
// shuts it down after it, so no row sees another's entries. Within a row the order is set, parse,
// forget, then look up.
struct LineEndCase {
  const char* name;
  std::string text;
};
// googletest finds this by argument-dependent lookup; failures then print the row's name instead
// of a text with raw CRs in it.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class SettingsLineEnds : public testing::TestWithParam<LineEndCase> {
protected:
  void SetUp() override { ASSERT_EQ(settingsInit(), 1); }
  void TearDown() override { settingsShutdown(); }
};

// Every row holds the same three settings and one comment; only the line ends differ.
TEST_P(SettingsLineEnds, EachSettingOnItsOwnLine) {
  const std::string& text = GetParam().text;
  settingsSetText(text.data(), text.size());
  ASSERT_EQ(settingsParse(), 1);
  // The text is given up before the lookups, so the entries must stand without it.
  settingsForgetText();
  EXPECT_EQ(settingsUsedCount(), 3);
  ASSERT_NE(settingsFind("WIDTH"), nullptr);
  EXPECT_EQ(settingsGetInt("WIDTH", 0), 320);
  ASSERT_NE(settingsFind("SCALE"), nullptr) << "the line after a CR was read as part of the first";
  EXPECT_FLOAT_EQ(settingsGetFloat("SCALE", 0.0f), 1.5f);
  ASSERT_NE(settingsFind("TITLE"), nullptr);
  EXPECT_STREQ(settingsGetText("TITLE", ""), "two words");
  EXPECT_EQ(settingsFind("//"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLineEnds,
    testing::Values(LineEndCase{"Lf", "WIDTH 320\n// note\nSCALE 1.5\nTITLE \"two words\"\n"},
                    LineEndCase{"CrLf", "WIDTH 320\r\n// note\r\nSCALE 1.5\r\nTITLE \"two words\"\r\n"},
                    LineEndCase{"CrOnly", "WIDTH 320\r// note\rSCALE 1.5\rTITLE \"two words\"\r"},
                    LineEndCase{"Mixed", "WIDTH 320\r// note\nSCALE 1.5\r\nTITLE \"two words\""}),
    [](const testing::TestParamInfo<LineEndCase>& i) { return std::string(i.param.name); });

} // namespace
