// The tools' one number parser: decimal or 0x hexadecimal, nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/toolsupport/tool_number.h"

namespace {

// Feeds a table of texts to the tools' number parser and checks both its verdict and the value it
// stores. Each row gives the text, the largest value allowed, whether it is accepted and the
// expected number. The value column counts only for accepted rows, since a refused text must leave
// the caller's variable unchanged.
struct NumberCase {
  const char* name;
  // A std::string can carry a NUL inside the text. Through a char pointer the NulEndsField row
  // would shrink to "12", which is a valid number.
  std::string text;
  uint64_t max;
  bool ok;
  uint64_t value;
};

class ToolNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ToolNumber, ParsesWholeTextOrNothing) {
  const NumberCase& c = GetParam();
  // No row expects this value, so a write on refusal is noticed even if it stores 0.
  uint64_t out = 0xDEADBEEF;
  EXPECT_EQ(toolsupport::toolParseNumber(c.text, c.max, out), c.ok);
  EXPECT_EQ(out, c.ok ? c.value : 0xDEADBEEFu) << "refused text leaves the output alone";
}

constexpr uint64_t kAll = UINT64_MAX;

// The rows sit on both sides of each limit: with a maximum of 255, "255" passes and "256" does
// not. 18446744073709551616 is 2 to the 64th, which would wrap to 0 in 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToolNumber,
    ::testing::Values(NumberCase{"Decimal", "1234", kAll, true, 1234}, NumberCase{"Zero", "0", kAll, true, 0},
                      // The help says decimal: a leading zero is not octal.
                      NumberCase{"LeadingZeroIsDecimal", "010", kAll, true, 10},
                      NumberCase{"Hex", "0x1F", kAll, true, 31}, NumberCase{"HexUpper", "0XfF", kAll, true, 255},
                      NumberCase{"AtMax", "255", 255, true, 255}, NumberCase{"AboveMax", "256", 255, false, 0},
                      NumberCase{"HexAboveMax", "0x100", 255, false, 0},
                      NumberCase{"DigitAboveSmallMax", "9", 5, false, 0},
                      NumberCase{"Uint64Max", "18446744073709551615", kAll, true, UINT64_MAX},
                      NumberCase{"Overflow", "18446744073709551616", kAll, false, 0},
                      NumberCase{"Empty", "", kAll, false, 0}, NumberCase{"Plus", "+5", kAll, false, 0},
                      NumberCase{"Minus", "-1", kAll, false, 0}, NumberCase{"Letters", "abc", kAll, false, 0},
                      NumberCase{"TrailingLetters", "12abc", kAll, false, 0},
                      NumberCase{"LeadingSpace", " 5", kAll, false, 0}, NumberCase{"TrailingSpace", "5 ", kAll, false, 0},
                      NumberCase{"NulEndsField", std::string("12\0" "9", 4), kAll, false, 0},
                      NumberCase{"BareHexPrefix", "0x", kAll, false, 0}, NumberCase{"HexLetterInDecimal", "1f", kAll, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
