// Package archive on damaged input: a table of corruptions, each failing the mount
// cleanly (no record left) or reading as 9, and a loop of random mutations that must
// never crash or over-read (run it under the sanitizers).
#include "tests/foundation/archive/archive_fixture.h"

#include "foundation/containers/byte_reader.h"

#include <functional>
#include <random>

using namespace archivetest;

namespace {

// Damages a generated archive in memory, saves it, and checks how the mount and the reads respond.
// The table-driven test applies one known corruption per row and expects either a refused mount or
// a failed read with a recorded reason, with no records left in use. The mutation loop then
// applies random damage and asks only that each round ends in a result and releases what it took.
// Both build on ArchiveTest, whose TearDown checks again for leaked records.
enum Outcome { MOUNT_FAILS, READ_FAILS };

// The damage function runs after the build and before the save, so it may edit both images or
// change the reader's password. A MOUNT_FAILS row can leave entry null because the test returns
// before using it; a READ_FAILS row must name one.
struct CorruptCase {
  const char* name;
  const char* entry; // the entry read for READ_FAILS
  std::function<void(ArchiveWriterOutput&)> damage;
  Outcome outcome;
  bool noPassword = false;
};

// One entry per storage form: plain, compressed, encrypted, and compressed then encrypted. The
// names must match fixtureItems(), since the offset helpers look them up by hash.
const char* kPlain = "Scripts\\Menus\\Main.EDS";
const char* kZip = "Textures\\Big\\IM-Logo.png";
const char* kEnc = "Lang\\Strings\\Win32.lang";
const char* kBoth = "Sounds\\Deep\\Nested\\Music.bank";

// Offsets used by the rows: table word 0 locates the row table and word 8 holds the entry count.
// Each row leads to an entry record, which leads to an info record with data offset at +8, content
// size at +16, compressed size at +20 and stored size at +24. The count 0x40000001 is chosen
// because four bytes per row wraps to 4 in 32 bits.
const CorruptCase kCases[] = {
    {"TocShorterThanHeader", nullptr, [](ArchiveWriterOutput& a) { a.toc.resize(11); }, MOUNT_FAILS},
    {"TocCutInEntryTable", nullptr, [](ArchiveWriterOutput& a) { a.toc.resize(get32(a.toc, 0) + 6); }, MOUNT_FAILS},
    {"TocCutInInfoRecords", nullptr,
     [](ArchiveWriterOutput& a) { a.toc.resize(infoOf(a.toc, kPlain) + 27); }, MOUNT_FAILS},
    {"TableOffsetPastEnd", nullptr, [](ArchiveWriterOutput& a) { set32(a.toc, 0, 0xFFFFFFF0u); }, MOUNT_FAILS},
    {"NegativeCount", nullptr, [](ArchiveWriterOutput& a) { set32(a.toc, 8, 0x80000000u); }, MOUNT_FAILS},
    {"CountOverflowsTable", nullptr, [](ArchiveWriterOutput& a) { set32(a.toc, 8, 0x40000001u); }, MOUNT_FAILS},
    {"EntryOffsetPastEnd", nullptr,
     [](ArchiveWriterOutput& a) { set32(a.toc, rowOf(a.toc, kPlain), static_cast<uint32_t>(a.toc.size()) - 11); },
     MOUNT_FAILS},
    {"InfoOffsetPastEnd", nullptr,
     [](ArchiveWriterOutput& a) { set32(a.toc, entryOf(a.toc, kPlain), 0xFFFFFFFFu); }, MOUNT_FAILS},
    {"HashesOutOfOrder", nullptr,
     [](ArchiveWriterOutput& a) {
       // Only the first two row offsets trade places. Both still point at intact entry records, so
       // the broken hash order is the sole reason to refuse the table.
       const uint32_t table = get32(a.toc, 0);
       const uint32_t first = get32(a.toc, table);
       set32(a.toc, table, get32(a.toc, table + 4));
       set32(a.toc, table + 4, first);
     },
     MOUNT_FAILS},
    {"EmptyToc", nullptr, [](ArchiveWriterOutput& a) { a.toc.clear(); }, MOUNT_FAILS},
    {"DataOffsetPastDataFile", kPlain,
     [](ArchiveWriterOutput& a) { set32(a.toc, infoOf(a.toc, kPlain) + 8, static_cast<uint32_t>(a.data.size())); },
     READ_FAILS},
    {"PlainSizeRunsPastDataFile", kPlain,
     [](ArchiveWriterOutput& a) { set32(a.toc, infoOf(a.toc, kPlain) + 16, 0xFFFFFFFFu); }, READ_FAILS},
    {"DataFileTruncated", "Shaders\\sh_blend.psh", [](ArchiveWriterOutput& a) { a.data.resize(a.data.size() - 100); }, READ_FAILS},
    {"CompressedSizePastDataFile", kZip,
     [](ArchiveWriterOutput& a) { set32(a.toc, infoOf(a.toc, kZip) + 20, 0x7FFFFFFFu); }, READ_FAILS},
    {"BadZlibStream", kZip,
     [](ArchiveWriterOutput& a) {
       // Starting at byte 2 spares the two-byte zlib header, so the failure has to come from the
       // compressed data itself.
       const uint32_t at = get32(a.toc, infoOf(a.toc, kZip) + 8);
       for (uint32_t i = 2; i < 40; ++i) a.data[at + i] ^= 0x5A;
     },
     READ_FAILS},
    {"ZlibStreamCutShort", kZip,
     [](ArchiveWriterOutput& a) {
       // The stream's start stays valid but its second half is out of reach, so inflation runs out
       // of input before the end marker.
       const size_t info = infoOf(a.toc, kZip);
       set32(a.toc, info + 20, get32(a.toc, info + 20) / 2);
     },
     READ_FAILS},
    {"InflatedSizeAboveContentSize", kZip,
     [](ArchiveWriterOutput& a) {
       // The content size drops from 100000 to 99999, so the intact stream yields one byte more
       // than declared.
       const size_t info = infoOf(a.toc, kZip);
       set32(a.toc, info + 16, get32(a.toc, info + 16) - 1);
     },
     READ_FAILS},
    // No stream inflates 1032-fold and more: the reader must not allocate for it.
    {"ContentSizeBeyondAnyInflation", kZip,
     [](ArchiveWriterOutput& a) { set32(a.toc, infoOf(a.toc, kZip) + 16, 0xFFFFFFF0u); }, READ_FAILS},
    {"InflatedSizeBelowContentSize", kBoth,
     [](ArchiveWriterOutput& a) {
       // The opposite mismatch: 50001 bytes are declared and the stream ends after 50000.
       const size_t info = infoOf(a.toc, kBoth);
       set32(a.toc, info + 16, get32(a.toc, info + 16) + 1);
     },
     READ_FAILS},
    {"StoredSizeNotWholeBlocks", kEnc,
     [](ArchiveWriterOutput& a) {
       // 1001 content bytes are stored as 1008, the next multiple of 16; 1007 is no longer whole
       // blocks.
       const size_t info = infoOf(a.toc, kEnc);
       set32(a.toc, info + 24, get32(a.toc, info + 24) - 1);
     },
     READ_FAILS},
    {"ContentLargerThanPlaintext", kEnc,
     [](ArchiveWriterOutput& a) {
       // Decryption yields 1008 bytes, so a declared content of 1009 asks for one that does not
       // exist.
       const size_t info = infoOf(a.toc, kEnc);
       set32(a.toc, info + 16, get32(a.toc, info + 24) + 1);
     },
     READ_FAILS},
    {"StreamLargerThanPlaintext", kBoth,
     [](ArchiveWriterOutput& a) {
       // The stored size stays valid while the stream claims 16 bytes more than decryption can
       // supply.
       const size_t info = infoOf(a.toc, kBoth);
       set32(a.toc, info + 20, get32(a.toc, info + 24) + 16);
     },
     READ_FAILS},
    {"StoredSizePastDataFile", kEnc,
     [](ArchiveWriterOutput& a) { set32(a.toc, infoOf(a.toc, kEnc) + 24, 0xFFFFFFF0u); }, READ_FAILS},
    {"FlippedCiphertext", kBoth,
     [](ArchiveWriterOutput& a) { a.data[get32(a.toc, infoOf(a.toc, kBoth) + 8) + 3] ^= 1; }, READ_FAILS},
    {"WrongPassword", kBoth, [](ArchiveWriterOutput&) { archiveSetPassword("Wrong-Pw-99"); }, READ_FAILS},
    {"NoPasswordConfigured", kEnc, [](ArchiveWriterOutput&) {}, READ_FAILS, true},
};

// The bool selects preloading. WithParamInterface adds the parameter without a second
// testing::Test base, which ArchiveTest already provides.
class ArchiveCorruption : public ArchiveTest, public ::testing::WithParamInterface<std::tuple<CorruptCase, bool>> {};

TEST_P(ArchiveCorruption, FailsCleanly) {
  const CorruptCase& c = std::get<0>(GetParam());
  const bool preload = std::get<1>(GetParam());
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(fixtureItems(), kPassword, &built, &error)) << error;
  c.damage(built);
  if (c.noPassword) {
    // The build received kPassword directly, so the entries are encrypted as usual and only the
    // reader lacks the password.
    archiveSetPassword("");
  }
  save();
  byteReaderCorrupt(nullptr); // no reason yet
  if (c.outcome == MOUNT_FAILS) {
    EXPECT_EQ(archiveMountFolder(folder.c_str()), 0);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(byteReaderLastCorruption()).rfind("package table: ", 0), 0u)
        << "every bad table leaves through the one corrupt exit: " << byteReaderLastCorruption();
    EXPECT_EQ(archiveRecordsUsed(), 0) << "a failed mount left its record";
    EXPECT_EQ(fileRecordsUsed(), 0);
    EXPECT_EQ(archiveExists(kPlain), 0);
    return;
  }
  ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
  if (preload) {
    ASSERT_EQ(archivePreloadData(nameHash("AR")), 1);
  }
  EXPECT_EQ(readEntry(c.entry, nullptr), FILE_ERR_READ);
  // The row without a password is held only to the result code. WrongPassword, which does decrypt
  // but to garbage, must also report a reason.
  if (!c.noPassword) {
    EXPECT_EQ(std::string(byteReaderLastCorruption()).rfind("package entry: ", 0), 0u)
        << "every bad entry leaves through the one corrupt exit: " << byteReaderLastCorruption();
  }
  EXPECT_EQ(archiveEntriesUsed(), 0);
  // Sound entries of the same archive still read.
  if (std::string(c.entry) != kPlain) {
    std::vector<uint8_t> got;
    EXPECT_EQ(readEntry(kPlain, &got), FILE_OK);
    EXPECT_EQ(got, fixtureItems()[1].content);
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveCorruption, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_preloaded" : "_fromFile");
                         });

// Random byte flips and truncations of generated archives: whatever the damage, the
// mount and every read end in a result, never a crash or an over-read.
TEST_F(ArchiveTest, MutationLoopNeverCrashes) {
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  std::vector<ArchiveWriterItem> items = fixtureItems();
  // Small contents keep each round cheap; every kind of entry stays.
  for (ArchiveWriterItem& it : items) {
    if (it.content.size() > 600) it.content.resize(600);
  }
  std::string error;
  ArchiveWriterOutput pristine;
  ASSERT_TRUE(archiveWriterBuild(items, kPassword, &pristine, &error)) << error;
  // The standard fixes the output of mt19937, so the constant seed replays the same rounds and a
  // failing one can be reproduced.
  std::mt19937 rng(20261231);
  int mounted = 0, reads = 0;
  for (int round = 0; round < 10000; ++round) {
    // Each round starts from the undamaged pair, so mutations never add up across rounds.
    built = pristine;
    // About one round in three damages the data and the others the table, which holds the offsets
    // and sizes.
    std::vector<uint8_t>& target = (rng() % 3 == 0) ? built.data : built.toc;
    const int kind = static_cast<int>(rng() % 8);
    if (kind == 0) {
      // The new length runs from 0 to the full size, so an empty file and an unchanged one are
      // both possible.
      target.resize(rng() % (target.size() + 1));
    } else {
      const int flips = 1 + static_cast<int>(rng() % 4);
      // The empty check also keeps the modulo by span below from dividing by zero.
      for (int f = 0; f < flips && !target.empty(); ++f) {
        // Mostly the header and records, where a flip steers offsets and sizes.
        const size_t span = (rng() % 2 == 0 && target.size() > 400) ? 400 : target.size();
        target[rng() % span] ^= static_cast<uint8_t>(1u << (rng() % 8));
      }
    }
    save();
    if (!archiveMountFolder(folder.c_str())) {
      ASSERT_EQ(archiveRecordsUsed(), 0);
      continue;
    }
    ++mounted;
    // Odd rounds try preloading. The result is ignored because a refused preload is an acceptable
    // outcome here.
    if (round % 2) archivePreloadData(nameHash("AR"));
    for (const ArchiveWriterItem& it : items) {
      std::vector<uint8_t> got;
      // A failed read is fine, and contents are not compared because the damage may have changed
      // them.
      if (readEntry(it.name, &got) == FILE_OK) ++reads;
    }
    ASSERT_EQ(archiveEntriesUsed(), 0);
    archiveUnloadData(nameHash("AR"));
    archiveUnmountToc(nameHash("AR"));
    ASSERT_EQ(archiveRecordsUsed(), 0);
  }
  // These minimums keep the loop meaningful: if nearly every mutation were refused at the mount,
  // the read paths would hardly run and the checks above would still pass.
  EXPECT_GT(mounted, 1000);
  EXPECT_GT(reads, 1000);
}

} // namespace
