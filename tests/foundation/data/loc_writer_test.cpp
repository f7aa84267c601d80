// String table writer: the KEY=text syntax, compiled or refused naming the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data/loc_writer.h"
#include "foundation/text/name_hash.h"

namespace {

// Feeds one short string table text per row to langWriterParseText and checks the verdict. A
// refused row must leave a message containing "line ". An accepted row must yield entries whose
// first one hashes as "K" and carries the row's UTF-16 text, so a new accepted row has to define K
// first.
struct LangSyntaxCase {
  const char* name;
  const char* text;
  bool ok;
  std::u16string firstText; // of key K when ok
};

class LangSyntax : public testing::TestWithParam<LangSyntaxCase> {};

TEST_P(LangSyntax, CompilesOrNamesTheLine) {
  const LangSyntaxCase& c = GetParam();
  std::vector<LangWriterEntry> entries;
  std::string error;
  ASSERT_EQ(langWriterParseText(c.text, &entries, &error), c.ok) << error;
  if (!c.ok) {
    EXPECT_NE(error.find("line "), std::string::npos) << error;
    return;
  }
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].keyHash, nameHash("K"));
  EXPECT_EQ(entries[0].text, c.firstText);
}

// SpacesAroundKey fixes the trimming rule: blanks around the key go, one space after the equals
// sign goes, the trailing space stays, giving "a b ". Escapes doubles its backslashes so that the
// parser, not the C++ compiler, sees them. RepeatedKey spells its keys K and k, so keys differing
// in case alone count as the same key.
INSTANTIATE_TEST_SUITE_P(
    Lines, LangSyntax,
    testing::Values(LangSyntaxCase{"Plain", "K=text\n", true, u"text"},
                    LangSyntaxCase{"SpacesAroundKey", "  K  = a b \n", true, u"a b "},
                    LangSyntaxCase{"Escapes", "K=a\\nb\\t\\\\\\u00E9\n", true, u"a\nb\t\\\u00E9"},
                    LangSyntaxCase{"Utf8TwoAndFour", "K=\xC3\xA9\xF0\x9F\x98\x80\n", true, u"\u00E9\U0001F600"},
                    LangSyntaxCase{"EmptyText", "K=\n", true, u""},
                    LangSyntaxCase{"NoEquals", "K text\n", false, u""},
                    LangSyntaxCase{"EmptyKey", "=text\n", false, u""},
                    LangSyntaxCase{"RepeatedKey", "K=a\nk=b\n", false, u""},
                    LangSyntaxCase{"Overlong", "K=\xC0\x80\n", false, u""},
                    LangSyntaxCase{"Surrogate", "K=\xED\xA0\x80\n", false, u""},
                    LangSyntaxCase{"TruncatedSequence", "K=\xE2\x82\n", false, u""},
                    LangSyntaxCase{"ZeroEscape", "K=\\u0000\n", false, u""},
                    LangSyntaxCase{"UnknownEscape", "K=\\q\n", false, u""},
                    // The mark is no part of the first key (it used to make it "\xEF\xBB\xBFK").
                    LangSyntaxCase{"ByteOrderMark", "\xEF\xBB\xBFK=text\n", true, u"text"}),
    [](const testing::TestParamInfo<LangSyntaxCase>& i) { return std::string(i.param.name); });

} // namespace
