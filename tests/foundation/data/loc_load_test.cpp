// String tables loaded from the language folder of a generated archive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data/loc.h"
#include "foundation/data/loc_writer.h"
#include "tests/foundation/archive/archive_fixture.h"

namespace {

using archivetest::ArchiveTest;
using archivetest::item;

// Packs compiled string tables into an archive under the language folder, mounts it and loads the
// tables by bare name. The tests follow what a load holds on to: a loaded table keeps one archive
// entry open, while a refused one leaves none behind. Tables therefore have to be reset before the
// archive below them is taken away, which the fixture's TearDown and the preload loop both do.
std::vector<uint8_t> lang(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(langWriterCompileText(text, &out, &error)) << error;
  return out;
}

// Joins the three parts in order: numbered("T", 3, ".lang") gives T3.lang.
std::string numbered(const char* prefix, int i, const char* suffix) {
  std::string s(prefix);
  s += std::to_string(i);
  s += suffix;
  return s;
}

// A missing text becomes an empty string, so a failed lookup shows as a mismatch instead of a read
// through null.
std::u16string u(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }

class LocLoad : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    locTablesInit();
    pathsSetLanguageFolder(); // default choice: ".\Lang\eng\"
  }
  void TearDown() override {
    // Lets go of the tables' entries while the archive is still mounted, so it has to come before
    // the base TearDown.
    locTablesInit();
    ArchiveTest::TearDown();
  }
};

TEST_F(LocLoad, LoadsFromTheLanguageFolderOnce) {
  pack({item("Lang\\eng\\Strings\\Win32.lang", lang("MB_TITLE=Pellmora\nSHARED=win32\n"), false, false),
        item("Lang\\eng\\Strings\\Menus.lang", lang("SHARED=menus\nMENU=Start\n"), true, true),
        item("Lang\\fra\\Strings\\Win32.lang", lang("MB_TITLE=autre\n"), false, false)});
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload ? "preloaded" : "from the data file");
    ASSERT_EQ(mount(preload), 1);
    EXPECT_EQ(locTablesLoaded(), 0);
    ASSERT_EQ(locLoadTable("Win32"), 1);
    EXPECT_EQ(locTablesLoaded(), 1);
    EXPECT_EQ(locLoadTable("Win32"), 0) << "loaded twice";
    ASSERT_EQ(locLoadTable("Menus"), 1);
    EXPECT_EQ(locLoadTable("Missing"), 0);
    EXPECT_EQ(u(locGetText("MB_TITLE")), u"Pellmora");
    // Both tables define SHARED; Win32 was loaded first and wins.
    EXPECT_EQ(u(locGetText("SHARED")), u"win32");
    EXPECT_EQ(u(locGetText("MENU")), u"Start");
    EXPECT_EQ(locTableCount(), 2);
    // Two entries for two tables: neither the repeated Win32 nor the missing file leaves one open.
    EXPECT_EQ(archiveEntriesUsed(), 2) << "each table keeps its entry";
    EXPECT_EQ(fileRecordsUsed(), 0) << "the tables' files are closed";
    // The order matters: entries first, then the data, then the table of contents. The next pass
    // mounts the same archive again and expects to start with no tables.
    locTablesInit();
    EXPECT_EQ(archiveEntriesUsed(), 0);
    archiveUnloadData(nameHash("AR"));
    archiveUnmountToc(nameHash("AR"));
  }
}

TEST_F(LocLoad, MalformedFileIsRefusedAndItsEntryClosed) {
  std::vector<uint8_t> bad = lang("K=text\n");
  // Two bytes are one UTF-16 unit, here the terminator of the last text.
  bad.resize(bad.size() - 2);
  pack({item("Lang\\eng\\Strings\\Bad.lang", bad, false, false)});
  ASSERT_EQ(mount(true), 1);
  EXPECT_EQ(locLoadTable("Bad"), 0);
  EXPECT_EQ(locTablesLoaded(), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

TEST_F(LocLoad, NinthTableIsRefused) {
  std::vector<ArchiveWriterItem> items;
  // One file more than there are table slots, so the last load fails for want of a slot and not
  // for want of a file.
  for (int i = 0; i < LOC_TABLE_COUNT + 1; ++i) {
    items.push_back(item(numbered("Lang\\eng\\Strings\\T", i, ".lang").c_str(), lang("K=v\n"), false, false));
  }
  pack(items);
  ASSERT_EQ(mount(true), 1);
  for (int i = 0; i < LOC_TABLE_COUNT; ++i) ASSERT_EQ(locLoadTable(numbered("T", i, "").c_str()), 1) << i;
  EXPECT_EQ(locLoadTable(numbered("T", LOC_TABLE_COUNT, "").c_str()), 0);
  // The refused table must not keep an entry open, so the count stops at the number of slots.
  EXPECT_EQ(archiveEntriesUsed(), LOC_TABLE_COUNT);
}

} // namespace
