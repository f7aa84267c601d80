// Colour codes: the UTF-16 hexadecimal reader against the C library's wide conversion
// (an independent model on wchar_t), and codes cut off at the end of a text read from
// blocks of exactly their size.

#include <gtest/gtest.h>

#include <cerrno>
#include <cwchar>
#include <memory>
#include <random>
#include <string>

#include "render/text_codes.h"

namespace {

struct HexRow {
  const char16_t* text;
  uint32_t value;
  int32_t consumed;
};

TEST(TextReadHex, Table) {
  const HexRow rows[] = {
      {u"FF0000##", 0xFF0000u, 6},
      {u"ff00Ff", 0xFF00FFu, 6},
      {u"", 0, 0},
      {u"##", 0, 0},
      {u"G1", 0, 0},
      {u" \t\r\n\v\f1A", 0x1Au, 8},
      {u"   ", 0, 0},
      {u"+7f", 0x7Fu, 3},
      {u"-1", 0xFFFFFFFFu, 2},
      {u"-10", 0xFFFFFFF0u, 3},
      {u"-", 0, 0},
      {u"0x1F", 0x1Fu, 4},
      {u"0X1f", 0x1Fu, 4},
      {u"0xZ", 0, 1},   // the subject is "0"; the x is left
      {u"0x", 0, 1},
      {u"x1", 0, 0},
      {u"FFFFFFFF", 0xFFFFFFFFu, 8},
      {u"00000000FF", 0xFFu, 10}, // leading zeros never overflow
      {u"100000000", 0xFFFFFFFFu, 9},  // 33 bits: saturates
      {u"123456789ABCDEF0123", 0xFFFFFFFFu, 19},
      {u"-100000000", 0xFFFFFFFFu, 10},
      {u"\u0661\u0662", 0, 0}, // Arabic-Indic digits are not hexadecimal digits
      {u"\uFF21", 0, 0},       // nor is a fullwidth A
      {u"1\u00A0", 1, 1},
  };
  for (const HexRow& row : rows) {
    const char16_t* end = nullptr;
    EXPECT_EQ(textReadHex(row.text, &end), row.value) << std::u16string(row.text).size();
    EXPECT_EQ(end - row.text, row.consumed) << static_cast<int>(row.text[0]);
  }
  const char16_t* end = u"x";
  EXPECT_EQ(textReadHex(nullptr, &end), 0u);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(textReadHex(u"AB", nullptr), 0xABu);
}

TEST(TextReadHex, MatchesTheCLibraryWhereverThirtyTwoBitsHold) {
  const char alphabet[] = "0123456789abcdefABCDEFxX+- \tG#";
  std::mt19937 rng(24);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    const size_t length = rng() % 13;
    std::u16string text;
    std::wstring wide;
    for (size_t i = 0; i < length; ++i) {
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      text.push_back(static_cast<char16_t>(c));
      wide.push_back(static_cast<wchar_t>(c));
    }
    errno = 0;
    wchar_t* wideEnd = nullptr;
    const unsigned long expected = std::wcstoul(wide.c_str(), &wideEnd, 16);
    const bool range = errno == ERANGE;
    const char16_t* end = nullptr;
    const uint32_t got = textReadHex(text.c_str(), &end);
    ASSERT_EQ(end - text.c_str(), wideEnd - wide.c_str()) << "end of '" << std::string(wide.begin(), wide.end()) << "'";
    // Compare values where the magnitude fits 32 bits (the original platform's unsigned
    // long); beyond, ours saturates where the 64-bit one still counts.
    const size_t sign = wide.find_first_not_of(L" \t");
    const bool negative = sign != std::wstring::npos && wide[sign] == L'-';
    const unsigned long magnitude = negative ? 0ul - expected : expected;
    if (range || magnitude > 0xFFFFFFFFul) continue;
    ++compared;
    ASSERT_EQ(got, static_cast<uint32_t>(expected)) << "'" << std::string(wide.begin(), wide.end()) << "'";
  }
  EXPECT_GT(compared, 10000);
}

struct CodeRow {
  const char16_t* text;
  bool isCode;
  int32_t reset;
  uint32_t colour;
  int32_t consumed;
};

TEST(TextReadColourCode, ReadsCodesAndNeverPassesTheTerminator) {
  const CodeRow rows[] = {
      {u"##CFF0000##word", true, 0, 0xFF0000u, 11},
      {u"##cff0000##", true, 0, 0xFF0000u, 11},
      {u"##Cx##word", true, 1, 0, 6},
      {u"##CX##", true, 1, 0, 6},
      {u"##CFF0000Z#", true, 0, 0xFF0000u, 11}, // closing units are not checked
      {u"##C##", true, 0, 0, 5},
      {u"##C123456789##", true, 0, 0xFFFFFFFFu, 14},
      // Cut off at the end: the terminator is never skipped.
      {u"##Cx", true, 1, 0, 4},
      {u"##Cx#", true, 1, 0, 5},
      {u"##C1F", true, 0, 0x1Fu, 5},
      {u"##C1F#", true, 0, 0x1Fu, 6},
      {u"##C", true, 0, 0, 3},
      {u"##G12##", false, 0, 0, 0},
      {u"#C12##", false, 0, 0, 0},
      {u"##", false, 0, 0, 0},
      {u"", false, 0, 0, 0},
  };
  for (const CodeRow& row : rows) {
    // An exact block: a read past the terminator is an overflow under the sanitizers.
    const size_t units = std::u16string(row.text).size() + 1;
    std::unique_ptr<char16_t[]> text(new char16_t[units]);
    std::copy(row.text, row.text + units, text.get());
    TextColourCode code{7, 7};
    const char16_t* next = textReadColourCode(text.get(), &code);
    const std::string name(row.text, row.text + units - 1);
    if (!row.isCode) {
      EXPECT_EQ(next, nullptr) << name;
      EXPECT_EQ(code.reset, 7) << "left alone: " << name;
      continue;
    }
    ASSERT_NE(next, nullptr) << name;
    EXPECT_EQ(next - text.get(), row.consumed) << name;
    EXPECT_EQ(code.reset, row.reset) << name;
    EXPECT_EQ(code.colour, row.colour) << name;
  }
  EXPECT_EQ(textReadColourCode(nullptr, nullptr), nullptr);
}

} // namespace
