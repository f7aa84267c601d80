// Data trees loaded through a generated archive: the cache, failures that are not
// cached, and the cache's size limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "tests/foundation/archive/archive_fixture.h"

namespace {

using archivetest::ArchiveTest;
using archivetest::item;

// Packs compiled scripts into an archive, mounts it and loads trees by name, checking what ends up
// in the cache. A load that succeeds is kept under its name while there is room, and a failed one
// leaves no entry. The cache is shared by the whole process and owns its roots, so pointers from
// dataTreeLoad hold only until dataTreeCacheClear. Each test therefore mounts first, loads next
// and leaves the clearing to the fixture or does it itself.
std::string numbered(const char* prefix, int i, const char* suffix) {
  std::string s(prefix);
  s += std::to_string(i);
  s += suffix;
  return s;
}

// A compile error is reported as a test failure, but the function still returns whatever bytes
// were written.
std::vector<uint8_t> eds(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(edsWriterCompileText(text, &out, &error)) << error;
  return out;
}

class DataTreeLoad : public ArchiveTest {
protected:
  // Clears the cache before the archive goes, so the next test cannot be handed a root that this
  // one loaded under the same name.
  void TearDown() override {
    dataTreeCacheClear();
    ArchiveTest::TearDown();
  }
};

TEST_F(DataTreeLoad, LoadsFromScriptsAndCachesTheRoot) {
  std::vector<uint8_t> bad = eds("A int 1\n");
  bad.resize(bad.size() - 1); // name unterminated
  pack({item("Scripts\\Stage.eds", eds("Stage group\n  Lives int 3\n"), false, false),
        item("Scripts\\Coded.eds", eds("C text \"packed\"\n"), true, true),
        item("Scripts\\Bad.eds", bad, false, false)});
  // Both rounds must behave the same. Each ends with the cache cleared and the archive unloaded
  // and unmounted, so the second has to load afresh.
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload ? "preloaded" : "from the data file");
    ASSERT_EQ(mount(preload), 1);
    DataTreeNode* root = dataTreeLoad("Stage");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->findChild("Stage")->findChild("Lives")->number, 3);
    // The same pointer under another letter case shows that names are folded before the cache
    // lookup.
    EXPECT_EQ(dataTreeLoad("STAGE"), root);
    DataTreeNode* coded = dataTreeLoad("Coded");
    ASSERT_NE(coded, nullptr);
    EXPECT_STREQ(coded->getChildString("C").data, "packed");
    EXPECT_EQ(dataTreeCacheCount(), 2);

    EXPECT_EQ(dataTreeLoad("Bad"), nullptr);
    EXPECT_EQ(dataTreeLoad("Missing"), nullptr);
    EXPECT_EQ(dataTreeCacheCount(), 2) << "a failure was cached";
    // Successful and failed loads alike must have given back their archive entries and file
    // records by now.
    EXPECT_EQ(archiveEntriesUsed(), 0);
    EXPECT_EQ(fileRecordsUsed(), 0);

    dataTreeCacheClear();
    EXPECT_EQ(dataTreeCacheCount(), 0);
    archiveUnloadData(nameHash("AR"));
    archiveUnmountToc(nameHash("AR"));
  }
}

TEST_F(DataTreeLoad, FailureIsTriedAgainLater) {
  pack({item("Scripts\\Other.eds", eds("A int 1\n"), false, false)});
  ASSERT_EQ(mount(true), 1);
  EXPECT_EQ(dataTreeLoad("Late"), nullptr);
  archiveUnloadData(nameHash("AR"));
  archiveUnmountToc(nameHash("AR"));
  // A new package that has the file: the earlier failure must not stand in the way.
  pack({item("Scripts\\Late.eds", eds("L int 2\n"), false, false)});
  ASSERT_EQ(mount(true), 1);
  DataTreeNode* late = dataTreeLoad("Late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->findChild("L")->number, 2);
}

TEST_F(DataTreeLoad, OverlongPathIsRefused) {
  ASSERT_EQ(mount(false), 0); // no archive needed
  // The name alone is as long as the path limit, which leaves no room for a folder, an extension
  // or a terminator.
  const std::string longName(DATA_TREE_PATH_CHARS, 'n');
  EXPECT_EQ(dataTreeLoad(longName.c_str()), nullptr);
  EXPECT_EQ(dataTreeLoadFile(nullptr, 1), nullptr);
}

TEST_F(DataTreeLoad, FullCacheStopsCachingButKeepsServing) {
  std::vector<ArchiveWriterItem> items;
  const int kTrees = DATA_TREE_CACHE_SLOTS + 3;
  for (int i = 0; i < kTrees; ++i) {
    items.push_back(item(numbered("Scripts\\T", i, ".eds").c_str(), eds(numbered("N int ", i, "\n")), false, false));
  }
  pack(items);
  ASSERT_EQ(mount(true), 1);
  for (int i = 0; i < kTrees; ++i) {
    DataTreeNode* root = dataTreeLoad(numbered("T", i, "").c_str());
    ASSERT_NE(root, nullptr) << i;
    EXPECT_EQ(root->findChild("N")->number, i);
  }
  // One slot stays unused, so of the DATA_TREE_CACHE_SLOTS + 3 trees four were served without
  // being cached.
  EXPECT_EQ(dataTreeCacheCount(), DATA_TREE_CACHE_SLOTS - 1);
  // Cached ones are found again; the clear frees the rest too (the sanitizer build
  // reports a leak otherwise).
  EXPECT_EQ(dataTreeLoad("T0"), dataTreeLoad("T0"));
}

} // namespace
