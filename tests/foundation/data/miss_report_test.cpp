// Failed lookups by name reach the miss observer with their kind and name; lookups that
// find what they ask for report nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_writer.h"
#include "foundation/debug/miss_report.h"
#include "tests/foundation/archive/archive_fixture.h"

namespace {

using archivetest::ArchiveTest;
using archivetest::item;

// Collects what the miss observer is told during archive, string and tree lookups, as "kind name"
// strings in one global list, since record takes no context argument. The fixture compiles a small
// tree and a string table, packs both into an archive, mounts it and loads the table, then starts
// recording. The test runs lookups that succeed, then ones that fail, emptying the list between
// checks so that each comparison sees a single lookup's reports.
std::vector<std::string> g_reports;
void record(const char* kind, const char* name) { g_reports.push_back(std::string(kind) + " " + name); }

class MissReport : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    locTablesInit();
    // Has to come before locLoadTable, which is given the bare name "Win32" while the table is
    // packed under Lang\eng\Strings.
    pathsSetLanguageFolder();
    std::vector<uint8_t> tree, table;
    std::string error;
    ASSERT_TRUE(edsWriterCompileText("Stage group\n  Lives int 3\n", &tree, &error)) << error;
    ASSERT_TRUE(langWriterCompileText("MB_TITLE=Pellmora\n", &table, &error)) << error;
    pack({item("Scripts\\Stage.eds", tree, false, false), item("Lang\\eng\\Strings\\Win32.lang", table, false, false)});
    ASSERT_EQ(mount(true), 1);
    ASSERT_EQ(locLoadTable("Win32"), 1);
    // Recording starts last, so lookups made by the setup cannot show up in a test's list.
    g_reports.clear();
    missSetObserver(record);
  }
  void TearDown() override {
    missSetObserver(nullptr);
    dataTreeCacheClear();
    locTablesInit();
    ArchiveTest::TearDown();
  }
};

TEST_F(MissReport, HitsAreSilentAndMissesNamed) {
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Scripts\\Stage.eds", &size, &entry), FILE_OK);
  archiveCloseEntry(entry);
  ASSERT_NE(dataTreeLoad("Stage"), nullptr);
  ASSERT_NE(locGetText("MB_TITLE"), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{}) << "a hit was reported";

  EXPECT_NE(archiveOpenEntry("Scripts\\None.eds", &size, &entry), FILE_OK);
  EXPECT_EQ(g_reports, std::vector<std::string>{"entry Scripts\\None.eds"});
  g_reports.clear();
  EXPECT_EQ(locGetText("NO_SUCH_KEY"), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"string NO_SUCH_KEY"});
  g_reports.clear();
  EXPECT_EQ(dataTreeLoad("Absent"), nullptr);
  // Asserted first because back() on an empty vector is undefined.
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.back(), "tree Absent") << "the entry's miss may come first";
  // Probes for existence report nothing: they are how optional names are looked for.
  g_reports.clear();
  EXPECT_EQ(archiveExists("Scripts\\None.eds"), 0);
  EXPECT_EQ(g_reports, std::vector<std::string>{});
  // Without an observer a miss goes nowhere.
  missSetObserver(nullptr);
  EXPECT_EQ(locGetText("NO_SUCH_KEY"), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{});
}

} // namespace
