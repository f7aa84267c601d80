// Package archive format: golden bytes of a written pair, the table reader on hand-made
// images, and the writer's own refusals.
#include "tests/foundation/archive/archive_fixture.h"

#include <zlib.h>

using namespace archivetest;

namespace {

std::vector<uint8_t> hex(const char* text) {
  std::vector<uint8_t> v;
  for (const char* p = text; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    v.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return v;
}

// "a.txt" = "AB" and "B\c.bin" = 01 02 03, both plain. Both hashes are negative;
// "a.txt" (0xF062C217) sorts first.
const std::vector<uint8_t> kGoldenToc = hex(
    "10000000 00000000 02000000 00000000"  // header: table at 16, count 2
    "20000000 30000000 00000000 00000000"  // table: entries at 32 and 48
    "40000000 00000000 17C262F0 00000000"  // entry: info at 64, hash of a.txt
    "60000000 00000000 8E3AB1F8 00000000"  // entry: info at 96, hash of B\c.bin
    "00000000 00000000 00000000 00000000 02000000 00000000 00000000 00000000"
    "00000000 00000000 10000000 00000000 03000000 00000000 00000000 00000000"
    "05000000 612E747874 07000000 425C632E62696E"  // names (writer only)
    "80000000 02000000 504B4E4D");                 // names footer
const std::vector<uint8_t> kGoldenData = hex(
    "41420000000000000000000000000000"
    "01020300000000000000000000000000");

TEST(ArchiveFormat, WriterProducesTheGoldenPair) {
  std::vector<ArchiveWriterItem> items = {item("B\\c.bin", {1, 2, 3}, false, false), item("a.txt", {'A', 'B'}, false, false)};
  ArchiveWriterOutput out;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(items, "", &out, &error)) << error;
  EXPECT_EQ(out.toc, kGoldenToc);
  EXPECT_EQ(out.data, kGoldenData);
}

TEST(ArchiveFormat, ReaderDecodesTheGoldenTable) {
  ASSERT_EQ(archiveTocCount(kGoldenToc.data(), kGoldenToc.size()), 2);
  ArchiveTocRow rows[2];
  ASSERT_EQ(archiveTocDecode(kGoldenToc.data(), kGoldenToc.size(), rows, 2), 1);
  EXPECT_EQ(rows[0].nameHash, nameHash("a.txt"));
  EXPECT_EQ(rows[1].nameHash, nameHash("b\\C.BIN"));
  EXPECT_EQ(rows[1].info.dataOffset, 16u);
  EXPECT_EQ(rows[1].info.contentSize, 3u);
  // The reader needs only the records: the names and footer can go.
  EXPECT_EQ(archiveTocDecode(kGoldenToc.data(), 128, rows, 2), 1);
  EXPECT_EQ(archiveTocDecode(kGoldenToc.data(), 123, rows, 2), 0); // the last info record cut
}

// A minimal image the writer would never make: records packed at odd offsets, the
// unread words filled with junk.
TEST(ArchiveFormat, ReaderTakesOffsetsAsTheyStand) {
  const std::vector<uint8_t> toc = hex(
      "0D000000 DEADBEEF 01000000"  // header: table at 13, count 1
      "00"                          // byte 12
      "11000000"                    // table at 13: entry at 17
      "1D000000 FFFFFFFF 2A000000"  // entry: info at 29, hash 42
      "01000000 00000000 20000000 CAFEBABE 05000000 09000000 00000000");
  ArchiveTocRow row;
  ASSERT_EQ(archiveTocCount(toc.data(), toc.size()), 1);
  ASSERT_EQ(archiveTocDecode(toc.data(), toc.size(), &row, 1), 1);
  EXPECT_EQ(row.nameHash, 42);
  EXPECT_EQ(row.info.compressed, 1u);
  EXPECT_EQ(row.info.dataOffset, 32u);
  EXPECT_EQ(row.info.contentSize, 5u);
  EXPECT_EQ(row.info.compressedSize, 9u);
}

TEST(ArchiveWriter, RefusesNamesOfTheSameHash) {
  std::vector<ArchiveWriterItem> items = {item("Scripts\\a.eds", {1}, false, false), item("SCRIPTS\\A.EDS", {2}, false, false)};
  ArchiveWriterOutput out;
  std::string error;
  EXPECT_FALSE(archiveWriterBuild(items, "", &out, &error));
  EXPECT_NE(error.find("same hash"), std::string::npos);
}

TEST(ArchiveWriter, RefusesEncryptionWithoutPassword) {
  std::vector<ArchiveWriterItem> items = {item("x", {1}, false, true)};
  ArchiveWriterOutput out;
  std::string error;
  EXPECT_FALSE(archiveWriterBuild(items, "", &out, &error));
}

TEST(ArchiveWriter, StoredBytesAlignedAndSized) {
  ArchiveWriterOutput out;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(fixtureItems(), kPassword, &out, &error)) << error;
  std::vector<ArchiveListing> rows;
  ASSERT_TRUE(archiveWriterList(out.toc, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), fixtureItems().size());
  for (const ArchiveListing& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.info.dataOffset % 16, 0u);
    if (r.info.encrypted) {
      EXPECT_EQ(r.info.storedSize % 16, 0u);
    }
    EXPECT_EQ(archiveEntryInfoValid(r.info, out.data.size()), 1);
    std::vector<uint8_t> content;
    ASSERT_TRUE(archiveWriterDecode(r, out.data, kPassword, &content, &error)) << error;
    for (const ArchiveWriterItem& it : fixtureItems()) {
      if (it.name == r.name) {
        EXPECT_EQ(content, it.content);
      }
    }
  }
}

// An archive cannot steer extraction outside the target folder.
class ArchiveExtractNames : public ArchiveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArchiveExtractNames, Refused) {
  std::vector<ArchiveWriterItem> items = {item(GetParam(), {1, 2}, false, false)};
  pack(items);
  std::string error;
  EXPECT_FALSE(archiveWriterExtract(folder + ARCHIVE_FILE_STEM, folder + "out", "", &error));
  EXPECT_FALSE(std::filesystem::exists(dir + "/escaped"));
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveExtractNames,
                         ::testing::Values("..\\escaped", "a\\..\\..\\escaped", "\\escaped", "a\\\\b", "a\\"));

} // namespace
