// Data tree reader over byte images: shape and types, the writer's layout, malformed
// files and a mutation loop.
// Still wanted: a file whose name records are shared between nodes (legal, untested).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/byte_reader.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Parses data tree images from memory and checks the nodes that come out, using files compiled
// from text, one pinned byte array and images assembled word by word. Offsets in a file count from
// its start: a list points to its items, an item to a node, and a node to its name and value. That
// makes cycles and shared parts possible, so many cases test limits on depth and node count. A
// parse gives either a whole tree, which the caller destroys, or null. Heap chunk counts and a
// random mutation loop check ownership and bounds.
std::vector<uint8_t> compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(edsWriterCompileText(text, &out, &error)) << error;
  return out;
}

// Destroys the tree when the test leaves scope, including the early return of a failed ASSERT. It
// holds the only owning pointer: a copy would destroy the same tree twice.
struct TreeHolder {
  DataTreeNode* root;
  explicit TreeHolder(DataTreeNode* r) : root(r) {}
  ~TreeHolder() { dataTreeNodeDestroy(root); }
};

float asFloat(const DataTreeNode* n) { return n->floatValue(); }

// [SECTION] Writer layout pinned by bytes

// "A int 1": header, root list, item table, node, name record, name text.
const uint8_t kGoldenOneInt[] = {
    0x08, 0, 0, 0, 0, 0, 0, 0,                                     // rootListOffset 8
    0x14, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0,                       // list: items 20, count 1
    0x18, 0, 0, 0,                                                 // item 0 -> node 24
    0x2C, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, // node: name 44, value 1, int
    0x38, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x71, 0xDB, 0x01,              // name record: text 56, hash
    'A', 0};

TEST(DataTreeGolden, WriterEmitsThePinnedLayout) {
  // Checked first because the pinned bytes 06 71 DB 01 are this hash with its low byte first. A
  // changed hash function then fails here and is not mistaken for a changed layout.
  ASSERT_EQ(static_cast<uint32_t>(nameHash("A")), 0x01DB7106u);
  const std::vector<uint8_t> built = compile("A int 1\n");
  EXPECT_EQ(built, std::vector<uint8_t>(std::begin(kGoldenOneInt), std::end(kGoldenOneInt)));
}

// Reads the fixed bytes without going through the writer, so a layout mistake shared by writer and
// reader cannot cancel itself out.
TEST(DataTreeGolden, ReaderReadsThePinnedBytes) {
  TreeHolder t(dataTreeParse(kGoldenOneInt, sizeof kGoldenOneInt));
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->type, DATA_TREE_GROUP);
  EXPECT_EQ(t.root->parent, nullptr);
  ASSERT_EQ(t.root->childCount(), 1);
  const DataTreeNode* a = t.root->findChild("a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "A");
  EXPECT_EQ(a->type, DATA_TREE_INT);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(a->parent, t.root);
}

// [SECTION] Shape and types

TEST(DataTreeShape, EveryKindBuildsItsNode) {
  // The bit pattern of 1.0f is written into the text as a plain number, to check that a raw node
  // of type 0 is read back as a float.
  uint32_t oneBits;
  const float one = 1.0f;
  std::memcpy(&oneBits, &one, 4);
  const std::string text = "# sample\n"
                           "Mode group\n"
                           "  Lives int -3\n"
                           "  Speed float 2.5\n"
                           "  Title text \"Stage \\\"1\\\"\\n\"\n"
                           "  Short textlen 3 \"abcdef\"\n"
                           "  Long textlen 99 \"abc\"\n"
                           "  Old raw 0 " + std::to_string(oneBits) + "\n"
                           "  Odd raw 7 1234\n"
                           "  Neg raw -1 5\n"
                           "  Blank raw 3 0\n"
                           "  BlankLen raw 4 0\n"
                           "  EmptyGroup raw 5 0\n"
                           "  Twin int 1\n"
                           "  Twin int 2\n"
                           "  - int 9\n"
                           "  Nested group\n"
                           "    Deep text \"x\"\n"
                           "Other@0x12345678 int 5\n";
  const std::vector<uint8_t> bytes = compile(text);
  TreeHolder t(dataTreeParse(bytes.data(), bytes.size()));
  ASSERT_NE(t.root, nullptr);
  ASSERT_EQ(t.root->childCount(), 2);
  const DataTreeNode* mode = t.root->findChild("MODE");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->type, DATA_TREE_GROUP);
  // The fifteen include both Twin entries and the unnamed int, so neither a repeated nor a missing
  // name drops a node. Counting from 0, the Twins sit at 11 and 12, the unnamed one at 13 and
  // Nested at 14.
  EXPECT_EQ(mode->childCount(), 15);

  struct Row { const char* name; int32_t type; };
  const Row rows[] = {{"Lives", DATA_TREE_INT}, {"Speed", DATA_TREE_FLOAT}, {"Title", DATA_TREE_TEXT},
                      {"Short", DATA_TREE_TEXT_WITH_LENGTH}, {"Old", DATA_TREE_FLOAT}, {"Odd", DATA_TREE_NONE},
                      {"Neg", DATA_TREE_NONE}, {"Blank", DATA_TREE_TEXT}, {"BlankLen", DATA_TREE_TEXT_WITH_LENGTH},
                      {"EmptyGroup", DATA_TREE_GROUP}, {"Nested", DATA_TREE_GROUP}};
  // The raw rows cover what the text keywords cannot produce: type numbers 7 and -1 become
  // DATA_TREE_NONE, while a zero value under types 3, 4 and 5 becomes empty text, empty text with
  // length and an empty group.
  for (const Row& r : rows) {
    const DataTreeNode* n = mode->findChild(r.name);
    ASSERT_NE(n, nullptr) << r.name;
    EXPECT_EQ(n->type, r.type) << r.name;
    EXPECT_EQ(n->parent, mode) << r.name;
  }
  EXPECT_EQ(mode->findChild("Lives")->number, -3);
  EXPECT_FLOAT_EQ(asFloat(mode->findChild("Speed")), 2.5f);
  EXPECT_FLOAT_EQ(asFloat(mode->findChild("Old")), 1.0f);
  EXPECT_STREQ(mode->findChild("Title")->text, "Stage \"1\"\n");
  EXPECT_EQ(mode->findChild("Short")->number, 3);
  EXPECT_STREQ(mode->findChild("Short")->text, "abcdef");
  // A stored length past the text is cut to the text (readers index text by it).
  EXPECT_EQ(mode->findChild("Long")->number, 3);
  EXPECT_EQ(mode->findChild("Odd")->text, nullptr);
  EXPECT_STREQ(mode->findChild("Blank")->text, "");
  EXPECT_STREQ(mode->findChild("BlankLen")->text, "");
  EXPECT_EQ(mode->findChild("BlankLen")->number, 0);
  EXPECT_EQ(mode->findChild("EmptyGroup")->childCount(), 0);
  // With two children of the same name, the lookup returns the one that comes first in the file.
  EXPECT_EQ(mode->findChild("Twin")->number, 1);
  EXPECT_EQ(mode->child(13)->hasName, 0);
  EXPECT_EQ(mode->child(13)->number, 9);
  EXPECT_STREQ(mode->findChild("Nested")->getChildString("Deep").data, "x");

  // The stored hash wins over the name's own.
  const DataTreeNode* other = t.root->child(1);
  EXPECT_STREQ(other->name, "Other");
  EXPECT_EQ(other->nameHash, 0x12345678);
  // The lookup hashes the name it is given and compares that with the stored 0x12345678, so even
  // the node's visible name does not find it.
  EXPECT_EQ(t.root->findChild("Other"), nullptr);
  EXPECT_EQ(t.root->hasChild("Other"), 0);
}

// Callers can use the result without a null check: a missing child and an int node both give
// length 0, and the missing child's data is still a readable empty string.
TEST(DataTreeShape, MissingChildReadsAsEmptyText) {
  const std::vector<uint8_t> bytes = compile("A int 1\n");
  TreeHolder t(dataTreeParse(bytes.data(), bytes.size()));
  ASSERT_NE(t.root, nullptr);
  const String s = t.root->getChildString("Nope");
  EXPECT_EQ(s.length, 0);
  EXPECT_STREQ(s.data, "");
  EXPECT_EQ(t.root->findChild("A")->getStringValue().length, 0);
}

int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

// Builds a tree by hand and destroys only the root. The chunk count must then return to its
// starting value, so replaced texts, later names and nested children all have to be released
// through the root.
TEST(DataTreeShape, AddedChildrenBelongToTheTree) {
  const int32_t chunks = heapChunks();
  DataTreeNode* root = dataTreeNodeCreate();
  ASSERT_NE(root, nullptr);
  DataTreeNode* a = root->addChild("Alpha");
  DataTreeNode* u = root->addUnnamedChild();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(a->type, DATA_TREE_NONE);
  EXPECT_EQ(a->nameHash, nameHash("ALPHA"));
  EXPECT_EQ(u->hasName, 0);
  ASSERT_EQ(a->setText("one"), 1);
  // Replaces the earlier text and passes a length of 9 for four characters; the stored number is
  // cut to 4.
  ASSERT_EQ(a->setTextWithLength("four", 9), 1);
  EXPECT_EQ(a->type, DATA_TREE_TEXT_WITH_LENGTH);
  EXPECT_EQ(a->number, 4);
  ASSERT_EQ(u->setName("Later"), 1);
  EXPECT_EQ(root->findChild("later"), u);
  // Forty children outgrow a list that starts at 8 and doubles, so blocks given up during growth
  // count towards the final check as well.
  for (int i = 0; i < 40; ++i) ASSERT_NE(u->addChild("x"), nullptr);
  dataTreeNodeDestroy(root);
  EXPECT_EQ(heapChunks(), chunks) << "every node, name, text and child list went back";
}

// A parsed tree with nested groups gives every block back when destroyed (the child lists
// of groups once stayed behind).
TEST(DataTreeShape, ParsedTreeGivesEveryBlockBack) {
  const std::vector<uint8_t> b = compile("A group\n  B group\n    C int 1\n    D text \"d\"\n  E float 0.5\nF int 2\n");
  // Measured after compiling, so only what the parse allocates can change the count. Checking
  // after each round shows a loss at the first tree that causes it.
  const int32_t chunks = heapChunks();
  for (int i = 0; i < 3; ++i) {
    DataTreeNode* root = dataTreeParse(b.data(), b.size());
    ASSERT_NE(root, nullptr);
    dataTreeNodeDestroy(root);
    EXPECT_EQ(heapChunks(), chunks) << "round " << i;
  }
}

// [SECTION] Malformed files

// Hand-made images: words at byte offsets.
struct Raw {
  std::vector<uint8_t> b;
  explicit Raw(size_t n) : b(n, 0) {}
  // Writes four bytes at any offset and extends the image with zeros when needed. Returning the
  // object lets the calls be chained.
  Raw& w(size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    std::memcpy(b.data() + at, &v, 4);
    return *this;
  }
};

// A list at `at` with one node at at+16 of the given type and value.
void listWithNode(Raw& r, uint32_t at, uint32_t type, uint32_t value) {
  // For a list at 8, the items start at 20, the count at 16 is 1, and the item points to the node
  // at 24. The node has name offset 0, its value at 32 and its type at 40, so the whole piece
  // takes 36 bytes.
  r.w(at, at + 12).w(at + 8, 1).w(at + 12, at + 16);
  r.w(at + 16, 0).w(at + 24, value).w(at + 32, type);
}

// A chain of `lists` lists, each holding one group node whose value is the next list.
std::vector<uint8_t> chain(int lists) {
  Raw r(8);
  r.w(0, 8);
  for (int i = 0; i < lists; ++i) {
    // Pieces follow each other every 36 bytes: 12 for the list, 4 for its item and 20 for the
    // node. The first list is at 8 and the second at 44.
    const uint32_t at = 8 + 36u * static_cast<uint32_t>(i);
    const bool last = i == lists - 1;
    // The innermost node is an int with value 7, which ends the chain and gives the depth test
    // something to recognise.
    listWithNode(r, at, last ? DATA_TREE_FILE_INT : DATA_TREE_FILE_LIST, last ? 7 : at + 36);
  }
  return r.b;
}

// `levels` lists each holding two items that share one node pointing at the next list.
std::vector<uint8_t> sharedFanOut(int levels) {
  // Each list costs 40 bytes, but both of its items lead to the same node, so a reader that builds
  // a tree makes twice as many nodes on every level. With n levels that is 2 + 4 + ... + 2^n
  // nodes: 6 for two levels and 1022 for nine.
  Raw r(8);
  r.w(0, 8);
  for (int i = 0; i < levels; ++i) {
    const uint32_t at = 8 + 40u * static_cast<uint32_t>(i);
    r.w(at, at + 12).w(at + 8, 2).w(at + 12, at + 20).w(at + 16, at + 20);
    // The node starts at at + 20, so its value is at at + 28 and its type at at + 36. On the last
    // level it is an int, and elsewhere it leads to the next list.
    r.w(at + 28, i == levels - 1 ? 1 : at + 40).w(at + 36, i == levels - 1 ? DATA_TREE_FILE_INT : DATA_TREE_FILE_LIST);
  }
  return r.b;
}

// Works on a copy, so one valid base can serve many cases.
std::vector<uint8_t> patched(const std::vector<uint8_t>& base, size_t at, uint32_t v) {
  Raw r(0);
  r.b = base;
  r.w(at, v);
  return r.b;
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Most cases start from a valid file and break one thing, so a case reaches the check it is named
// after. In the pinned file, the root offset is at 0, the list's item offset at 8, its count at
// 16, item 0 at 20, the node's name offset at 24 and the name record's text offset at 44.
std::vector<BadCase> badCases() {
  const std::vector<uint8_t> g(std::begin(kGoldenOneInt), std::end(kGoldenOneInt));
  std::vector<BadCase> cases;
  cases.push_back({"Empty", {}});
  cases.push_back({"HeaderCut", {8, 0, 0}});
  cases.push_back({"RootListPastEnd", patched(g, 0, 0xFFFFFFF0u)});
  // The list begins inside the file, but only 4 of its 12 bytes are there. A check of the start
  // offset alone would let it through.
  cases.push_back({"RootListCut", patched(g, 0, static_cast<uint32_t>(g.size() - 4))});
  cases.push_back({"ItemsPastEnd", patched(g, 8, 0x7FFFFFFFu)});
  cases.push_back({"NegativeCount", patched(g, 16, 0xFFFFFFFFu)});
  // At four bytes per item this count makes 2^32 bytes, which becomes 0 in 32-bit arithmetic, so
  // the size has to be checked without that wrap.
  cases.push_back({"CountOverTheFile", patched(g, 16, 0x40000000u)});
  // Leaves 10 bytes for a 20-byte node, again with a start offset that is in range.
  cases.push_back({"NodePastEnd", patched(g, 20, static_cast<uint32_t>(g.size() - 10))});
  cases.push_back({"NameRecordPastEnd", patched(g, 24, 0xFFFFFFFFu)});
  cases.push_back({"NameTextPastEnd", patched(g, 44, 0x10000u)});
  {
    std::vector<uint8_t> b = g;
    b.back() = 'B'; // the name's terminator gone
    cases.push_back({"UnterminatedName", b});
  }
  {
    std::vector<uint8_t> b = compile("T text \"abc\"\n");
    b.pop_back(); // the text's terminator gone (the text is last)
    cases.push_back({"UnterminatedText", b});
  }
  // An unnamed node keeps the value word at 32, just as in the pinned file: the node starts at 24
  // and the value is 8 bytes in.
  cases.push_back({"TextPastEnd", patched(compile("- text \"abc\"\n"), 32, 0xFFFFFF00u)});
  cases.push_back({"TextLenRecordPastEnd", patched(compile("- textlen 2 \"abc\"\n"), 32, 0xFFFFFFF8u)});
  // With no name record, the length record comes directly after the node at 44, and its first word
  // is the text offset patched here.
  cases.push_back({"TextLenTextPastEnd", patched(compile("- textlen 2 \"abc\"\n"), 44, 0x00FFFFFFu)});
  cases.push_back({"SublistPastEnd", patched(compile("G group\n  - int 1\n"), 32, 0xFFFFFFF4u)});
  {
    Raw r(8);
    r.w(0, 8);
    listWithNode(r, 8, DATA_TREE_FILE_LIST, 8); // the node's list is its own
    cases.push_back({"SelfReferencingList", r.b});
  }
  cases.push_back({"Nesting10k", chain(10000)});
  // One list more than the reader accepts; NestingOfExactlyTheBoundLoads covers the last accepted
  // depth.
  cases.push_back({"Nesting65", chain(DATA_TREE_MAX_DEPTH + 1)});
  // Only 1928 bytes long, yet a full expansion would need 2^49 - 2 nodes, so the reader has to
  // stop on a node budget, as the depth of 48 is allowed.
  cases.push_back({"SharedSubtreesMultiply", sharedFanOut(48)});
  // 1022 nodes from a 368-byte file: more than its 92 item slots could hold as a tree.
  cases.push_back({"SharedSubtreesPastTheFilesRoom", sharedFanOut(9)});
  return cases;
}

class DataTreeMalformed : public testing::TestWithParam<BadCase> {};

TEST_P(DataTreeMalformed, GivesNull) {
  const BadCase& c = GetParam();
  byteReaderCorrupt(nullptr);
  EXPECT_EQ(dataTreeParse(c.bytes.data(), c.bytes.size()), nullptr);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(std::string(byteReaderLastCorruption()).rfind("data tree: ", 0), 0u)
      << "every bad file leaves through the one corrupt exit: " << byteReaderLastCorruption();
}

INSTANTIATE_TEST_SUITE_P(Files, DataTreeMalformed, testing::ValuesIn(badCases()),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(DataTreeLimits, NestingOfExactlyTheBoundLoads) {
  const std::vector<uint8_t> b = chain(DATA_TREE_MAX_DEPTH);
  TreeHolder t(dataTreeParse(b.data(), b.size()));
  ASSERT_NE(t.root, nullptr);
  const DataTreeNode* n = t.root;
  int depth = 0;
  // Walks down through group nodes only. The last of the DATA_TREE_MAX_DEPTH lists holds the int,
  // so one step fewer than the limit is counted.
  while (n->childCount() == 1 && n->child(0)->type == DATA_TREE_GROUP) {
    n = n->child(0);
    ++depth;
  }
  EXPECT_EQ(depth, DATA_TREE_MAX_DEPTH - 1);
  EXPECT_EQ(n->child(0)->number, 7);
}

TEST(DataTreeLimits, FewSharedNodesStillLoad) {
  // Sharing is not refused as such: two levels build 2 + 4 nodes, well inside the file.
  std::vector<uint8_t> b = sharedFanOut(2);
  // The padding is not referenced by any offset. It raises the file from 88 to 152 bytes, which
  // gives the reader's size-based node limit more room.
  b.resize(b.size() + 64, 0);
  TreeHolder t(dataTreeParse(b.data(), b.size()));
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->childCount(), 2);
  EXPECT_EQ(t.root->child(0)->childCount(), 2);
}

// [SECTION] Mutation loop

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMutations = 2000;
#else
constexpr int kMutations = 10000;
#endif

// Checks a tree that survived mutation against what users of a tree rely on: parent links, the
// depth limit and text that is present for text types. Depth starts at 1 for the root and rises
// only when stepping into a group, since plain values open no further list.
void walk(const DataTreeNode* n, const DataTreeNode* parent, int depth) {
  ASSERT_LE(depth, DATA_TREE_MAX_DEPTH);
  ASSERT_EQ(n->parent, parent);
  if (n->type == DATA_TREE_TEXT_WITH_LENGTH) {
    ASSERT_NE(n->text, nullptr);
    // The cast also catches a negative length, which turns into a huge value and fails the
    // comparison.
    ASSERT_LE(static_cast<size_t>(n->number), std::strlen(n->text));
  }
  if (n->type == DATA_TREE_TEXT) {
    ASSERT_NE(n->text, nullptr);
  }
  // The result is dropped; the call is there to read the name up to its terminator, so a missing
  // one can be seen by the address sanitizer.
  if (n->hasName && n->name) (void)std::strlen(n->name);
  for (int32_t i = 0; i < n->childCount(); ++i) walk(n->child(i), n, depth + (n->child(i)->type == DATA_TREE_GROUP));
}

TEST(DataTreeMutation, MutatedFilesNeverCrash) {
  const std::vector<uint8_t> base = compile("Root group\n"
                                            "  I int 1\n"
                                            "  F float 0.5\n"
                                            "  T text \"hello\"\n"
                                            "  L textlen 4 \"long text\"\n"
                                            "  G group\n"
                                            "    - int 2\n"
                                            "    Inner group\n"
                                            "      X raw 9 3\n"
                                            "  Last text \"end\"\n");
  // A fixed seed gives the same mutations on every run with the same loop, so a failing iteration
  // can be reproduced.
  std::mt19937 rng(12345);
  int parsed = 0;
  for (int iter = 0; iter < kMutations; ++iter) {
    std::vector<uint8_t> b = base;
    // Between one and four edits, so some files carry several faults at once.
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % b.size();
      switch (rng() % 4) {
      case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 1: b[at] = static_cast<uint8_t>(rng()); break;
      case 2: { // a word set to an offset near the end, or a small number
        // The first choice lands within the last 15 bytes or exactly at the end, where a record
        // starts inside the file but does not fit. If truncation has left the file shorter than
        // the subtracted amount, the result wraps to a huge offset, which is bad input as well.
        const uint32_t v = rng() % 2 ? static_cast<uint32_t>(b.size() - rng() % 16) : rng() % 64;
        // Rounding down puts the value on a word boundary, where the format's offsets and counts
        // lie; at = 13 writes bytes 12 to 15. The check on at + 4 also covers the rounded
        // position, as that is never higher.
        if (at + 4 <= b.size()) std::memcpy(b.data() + (at & ~size_t{3}), &v, 4);
        break;
      }
      // Cuts the file at the chosen byte, possibly down to nothing.
      default: b.resize(at); break;
      }
      // An empty file allows no further edit, because rng() % b.size() would divide by zero; it is
      // still parsed below.
      if (b.empty()) break;
    }
    DataTreeNode* root = dataTreeParse(b.data(), b.size());
    // Null is an accepted result for a mutated file. A tree that does come back must pass walk and
    // then be destroyed here.
    if (root) {
      ++parsed;
      walk(root, nullptr, 1);
      dataTreeNodeDestroy(root);
    }
  }
  // Some mutations (values, hashes) leave a valid file: the loop is not all rejects.
  EXPECT_GT(parsed, 0);
}

} // namespace
