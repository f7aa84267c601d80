// Data tree writer: the text syntax, compiled or refused naming the line; indentation
// builds the nesting. The reader checks every image the writer accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "tests/foundation/memory_environment.h"

namespace {

std::vector<uint8_t> compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(edsWriterCompileText(text, &out, &error)) << error;
  return out;
}

struct TreeHolder {
  DataTreeNode* root;
  explicit TreeHolder(DataTreeNode* r) : root(r) {}
  ~TreeHolder() { dataTreeNodeDestroy(root); }
};

struct SyntaxCase {
  const char* name;
  const char* text;
  bool ok;
};

class DataTreeSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(DataTreeSyntax, CompilesOrNamesTheLine) {
  const SyntaxCase& c = GetParam();
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_EQ(edsWriterCompileText(c.text, &out, &error), c.ok) << error;
  if (!c.ok) {
    EXPECT_NE(error.find("line "), std::string::npos) << error;
  } else {
    TreeHolder t(dataTreeParse(out.data(), out.size()));
    EXPECT_NE(t.root, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DataTreeSyntax,
    testing::Values(SyntaxCase{"Comments", "# only a comment\n\n   \n", true},
                    SyntaxCase{"QuotedName", "\"two words\" int 1\n", true},
                    SyntaxCase{"QuotedNameWithHash", "\"q\"@-5 int 1\n", true},
                    SyntaxCase{"HexAndNegative", "a int 0xFFFFFFFF\nb int -2147483648\n", true},
                    SyntaxCase{"CrLf", "G group\r\n  a int 1\r\n", true},
                    SyntaxCase{"UnknownKind", "a bogus 1\n", false},
                    SyntaxCase{"IntTooBig", "a int 0x100000000\n", false},
                    SyntaxCase{"TrailingText", "a int 1 2\n", false},
                    SyntaxCase{"UnterminatedQuote", "a text \"abc\n", false},
                    SyntaxCase{"NulEscape", "a text \"\\x00\"\n", false},
                    SyntaxCase{"TabIndent", "G group\n\ta int 1\n", false},
                    SyntaxCase{"IndentUnderNoGroup", "a int 1\n  b int 2\n", false},
                    SyntaxCase{"IndentBetweenLevels", "G group\n    a int 1\n  b int 2\n", false},
                    SyntaxCase{"BadHash", "a@zz int 1\n", false}),
    [](const testing::TestParamInfo<SyntaxCase>& i) { return std::string(i.param.name); });

TEST(DataTreeSyntaxShape, IndentationBuildsTheNesting) {
  const std::vector<uint8_t> b = compile("A group\n  B group\n    C int 1\n  D int 2\nE int 3\n");
  TreeHolder t(dataTreeParse(b.data(), b.size()));
  ASSERT_NE(t.root, nullptr);
  ASSERT_EQ(t.root->childCount(), 2);
  const DataTreeNode* a = t.root->findChild("A");
  ASSERT_EQ(a->childCount(), 2);
  EXPECT_EQ(a->findChild("B")->findChild("C")->number, 1);
  EXPECT_EQ(a->findChild("D")->number, 2);
  EXPECT_EQ(t.root->findChild("E")->number, 3);
}

} // namespace
