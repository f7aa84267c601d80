// Package archive: reads that ask for more than an entry holds, nested archives whose
// entries stray outside their slice of the parent's data, and ranges whose 32-bit sums
// wrap.
#include "tests/foundation/archive/archive_fixture.h"

#include <unistd.h>

#include <algorithm>

using namespace archivetest;

namespace {

constexpr uint8_t kSentinel = 0xA5;
constexpr uint32_t kExtra = 48;

// Prepares room for kExtra bytes past the contents, marks the whole buffer, then reads
// asking for all of it: only the entry's own bytes may arrive. Returns the read's result;
// *got receives the whole buffer.
int32_t readPastContents(const char* path, uint32_t* size, std::vector<uint8_t>* got) {
  ArchiveOpenEntry* e = nullptr;
  if (archiveOpenEntry(path, size, &e) != FILE_OK) return -1;
  const uint32_t asked = *size + kExtra;
  if (!archiveEntryPrepare(e, asked, 16, HEAP_SYSTEM_SLOW)) {
    archiveCloseEntry(e);
    return -2;
  }
  std::memset(e->data, kSentinel, asked);
  const int32_t result = archiveEntryRead(e, asked);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  got->assign(p, p + asked);
  archiveCloseEntry(e);
  return result;
}

// A plain entry asked for more than it holds gets exactly its bytes: neither the
// neighbouring entry, nor the padding, nor a short read at the end of the data file.
class ArchiveReadPastContents : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchiveReadPastContents, OnlyTheEntrysBytesArrive) {
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  const bool preload = GetParam();
  std::vector<ArchiveWriterItem> items = fixtureItems();
  pack(items);
  ASSERT_EQ(mount(preload), 1);
  // The plain entry whose stored bytes come last in the data file: its neighbour is the
  // end of the file.
  std::vector<ArchiveListing> rows;
  std::string error;
  ASSERT_TRUE(archiveWriterList(built.toc, &rows, &error)) << error;
  uint32_t lastOffset = 0;
  std::string last;
  for (const ArchiveListing& r : rows) {
    if (!r.info.compressed && !r.info.encrypted && r.info.contentSize > 0 && r.info.dataOffset >= lastOffset) {
      lastOffset = r.info.dataOffset;
      last = r.name;
    }
  }
  ASSERT_FALSE(last.empty());
  for (const ArchiveWriterItem& it : items) {
    if (it.compress || it.encrypt) continue;
    SCOPED_TRACE(it.name + (it.name == last ? " (last in the data file)" : ""));
    uint32_t size = 0;
    std::vector<uint8_t> got;
    ASSERT_EQ(readPastContents(it.name.c_str(), &size, &got), FILE_OK);
    ASSERT_EQ(size, it.content.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + size), it.content);
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + size, got.end()), std::vector<uint8_t>(kExtra, kSentinel))
        << "bytes beyond the entry were copied";
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveReadPastContents, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "preloaded" : "fromDataFile"; });

// The same for a loose file: a read asked for more than the file holds stops at its end.
TEST_F(ArchiveTest, LooseFileReadPastItsEndGetsTheFile) {
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::vector<uint8_t> text = textOf(37, "LANG=fra\n");
  writeFile("loose.txt", text);
  uint32_t size = 0;
  std::vector<uint8_t> got;
  EXPECT_EQ(readPastContents(".\\loose.txt", &size, &got), FILE_OK);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(size, text.size());
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + size), text);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + size, got.end()), std::vector<uint8_t>(kExtra, kSentinel));
}

// A nested archive's entries lie inside its own data, a slice of the parent's data file.
// An entry whose range runs out of that slice (while still inside the parent's file) is
// damage: it reads as 9 instead of handing out the parent's other bytes.
struct NestedDamage {
  const char* name;
  const char* entry;
  uint32_t field;    // offset within the info record
  int32_t shift;     // added to the inner data's size to give the field's value
};

class ArchiveNestedSlice : public ArchiveTest, public ::testing::WithParamInterface<std::tuple<NestedDamage, bool>> {};

TEST_P(ArchiveNestedSlice, EntryOutsideTheSliceReadsAs9) {
  const NestedDamage& d = std::get<0>(GetParam());
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  const std::vector<ArchiveWriterItem> inner = {item("Deep\\x.txt", textOf(1000, "inner "), false, false),
                                                item("Deep\\y.bin", bytesOf(3000, 9), true, false),
                                                item("Deep\\z.bin", bytesOf(200, 7), false, false)};
  ArchiveWriterOutput innerPair;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(inner, kPassword, &innerPair, &error)) << error;
  const uint32_t innerDataSize = static_cast<uint32_t>(innerPair.data.size());
  set32(innerPair.toc, infoOf(innerPair.toc, d.entry) + d.field, static_cast<uint32_t>(int64_t(innerDataSize) + d.shift));

  pack(itemsWithNested(innerPair));
  // The damaged range must still lie inside the parent's file, or the test proves nothing.
  std::vector<ArchiveListing> rows;
  ASSERT_TRUE(archiveWriterList(built.toc, &rows, &error)) << error;
  const auto mdf = std::find_if(rows.begin(), rows.end(), [](const ArchiveListing& r) { return r.name == "Inner\\AR_win32.mdf"; });
  ASSERT_NE(mdf, rows.end());
  ASSERT_GT(built.data.size(), size_t(mdf->info.dataOffset) + innerDataSize + 4096) << "the inner data is last";

  ASSERT_EQ(mount(std::get<1>(GetParam())), 1);
  ASSERT_EQ(archiveMountFolder(".\\Inner\\"), 1);
  EXPECT_EQ(readEntry(d.entry, nullptr), FILE_ERR_READ);
  // The sound entries of the nested archive still read.
  expectItemsRead(inner, d.entry);
  unloadNestedPair();
}

const NestedDamage kNestedDamage[] = {
    {"PlainStartsPastTheSlice", "Deep\\x.txt", 8, 16},
    {"PlainRunsPastTheSlice", "Deep\\z.bin", 16, 64},
    {"StreamRunsPastTheSlice", "Deep\\y.bin", 20, 32},
};

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveNestedSlice,
                         ::testing::Combine(::testing::ValuesIn(kNestedDamage), ::testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) ? "_parentPreloaded" : "_parentOnDisk");
                         });

// Stored ranges whose end does not fit in 32 bits: summed in 32 bits they would wrap to a
// small number and pass, and the copy would run far outside the data.
struct WrapCase {
  const char* name;
  const char* entry;
  uint32_t dataOffset;
  uint32_t field;  // second field to set (offset within the info record), 0 for none
  uint32_t value;
};

class ArchiveRangeWrap : public ArchiveTest, public ::testing::WithParamInterface<std::tuple<WrapCase, bool>> {};

TEST_P(ArchiveRangeWrap, ReadsAs9) {
  const WrapCase& c = std::get<0>(GetParam());
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(fixtureItems(), kPassword, &built, &error)) << error;
  const size_t info = infoOf(built.toc, c.entry);
  set32(built.toc, info + 8, c.dataOffset);
  if (c.field) set32(built.toc, info + c.field, c.value);
  save();
  ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
  if (std::get<1>(GetParam())) {
    ASSERT_EQ(archivePreloadData(nameHash("AR")), 1);
  }
  EXPECT_EQ(readEntry(c.entry, nullptr), FILE_ERR_READ);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

const WrapCase kWrapCases[] = {
    // 0xFFFFFFF0 + 333 wraps to 317.
    {"PlainOffsetWraps", "Scripts\\a.eds", 0xFFFFFFF0u, 0, 0},
    // 0xFFFFFF00 + 0x200 wraps to 0x100.
    {"StreamOffsetWraps", "Textures\\Big\\IM-Logo.png", 0xFFFFFF00u, 20, 0x200},
    // 0xFFFFFC00 + 0x800 wraps to 0x400.
    {"CiphertextOffsetWraps", "Lang\\Strings\\Win32.lang", 0xFFFFFC00u, 24, 0x800},
};

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveRangeWrap, ::testing::Combine(::testing::ValuesIn(kWrapCases), ::testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_preloaded" : "_fromFile");
                         });

} // namespace
