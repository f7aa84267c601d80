// Data tree writer: the text syntax, compiled or refused naming the line; indentation
// builds the nesting. The reader checks every image the writer accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Feeds data tree source text to the writer and judges the result by a full round trip. An
// accepted text gives a byte image, which dataTreeParse turns back into nodes for the checks; a
// refused text has to leave a message in the error string. compile serves the tests that need a
// good image and reports a refusal as a failure at once. TreeHolder owns each parsed root, so a
// test that stops at a fatal assertion still destroys its tree.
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
  // A refused text is judged by its message alone, and an accepted one has to survive the reader
  // as well, so an image that only the writer likes still fails.
  if (!c.ok) {
    EXPECT_NE(error.find("line "), std::string::npos) << error;
  } else {
    TreeHolder t(dataTreeParse(out.data(), out.size()));
    EXPECT_NE(t.root, nullptr);
  }
}

// Some literals need care. NulEscape hands the writer the four characters \x00, not a zero byte.
// ByteOrderMark is split in two because the a after \xBF is a hex digit and would be read as part
// of the escape. 0xFFFFFFFF is the largest hex value that fits 32 bits, and 0x100000000 is one
// past it.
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
                    SyntaxCase{"BadHash", "a@zz int 1\n", false},
                    SyntaxCase{"PlusSign", "a int +1\n", false}, SyntaxCase{"PlusHash", "a@+5 int 1\n", false},
                    SyntaxCase{"HexWithoutDigits", "a int 0x\n", false},
                    SyntaxCase{"FloatExponent", "a float -2.5e-3\n", true},
                    SyntaxCase{"FloatNan", "a float nan\n", false},
                    SyntaxCase{"ByteOrderMark", "\xEF\xBB\xBF" "a int 1\n", true}),
    [](const testing::TestParamInfo<SyntaxCase>& i) { return std::string(i.param.name); });

TEST(DataTreeSyntaxShape, IndentationBuildsTheNesting) {
  // D is indented by two, less than C's four, so it closes B and lands beside it under A. E at
  // column zero closes A, which leaves the root with two children, A and E.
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

// Numbers are whole words: what strtoll would have cut short or read as octal.
TEST(DataTreeSyntaxNumbers, LeadingZeroIsDecimalAndNulEndsNothing) {
  TreeHolder t(dataTreeParse(compile("a int 010\nb int -0x10\n").data(), compile("a int 010\nb int -0x10\n").size()));
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->findChild("a")->number, 10);
  EXPECT_EQ(t.root->findChild("b")->number, -16);
  std::vector<uint8_t> out;
  std::string error;
  // The explicit length of 13 carries the zero byte and the abc behind it into the string. Built
  // from the bare literal, the string would end at 12 and the writer would never see the NUL.
  EXPECT_FALSE(edsWriterCompileText(std::string("a int 12\0abc\n", 13), &out, &error));
  EXPECT_NE(error.find("line 1: bad int"), std::string::npos) << error;
}

// The writer refuses what the reader would refuse for depth, and names the limit.
TEST(DataTreeSyntaxNumbers, NestingPastTheReadersLimitNamesIt) {
  // Each group sits two spaces deeper than the one before: nested(3) gives indents of 0, 2 and 4.
  auto nested = [](int groups) {
    std::string text;
    for (int i = 0; i < groups; ++i) text += std::string(size_t(2 * i), ' ') + "G group\n";
    return text;
  };
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(edsWriterCompileText(nested(DATA_TREE_MAX_DEPTH - 1), &out, &error)) << error;
  TreeHolder t(dataTreeParse(out.data(), out.size()));
  EXPECT_NE(t.root, nullptr) << "the deepest tree the writer makes reads back";
  EXPECT_FALSE(edsWriterCompileText(nested(DATA_TREE_MAX_DEPTH), &out, &error));
  EXPECT_NE(error.find("line 64: groups nested deeper than the reader's limit of 64"), std::string::npos) << error;
  // The same through the model, without line numbers.
  EdsWriterNode node;
  node.kind = EdsWriterNode::Kind::Group;
  // Wraps the first group 64 times, giving 65 levels. push_back stores a copy, so overwriting node
  // afterwards leaves outer's child intact.
  for (int i = 0; i < DATA_TREE_MAX_DEPTH; ++i) {
    EdsWriterNode outer;
    outer.kind = EdsWriterNode::Kind::Group;
    outer.children.push_back(node);
    node = outer;
  }
  EXPECT_FALSE(edsWriterBuild({node}, &out, &error));
  EXPECT_NE(error.find("limit of 64"), std::string::npos) << error;
}

} // namespace
