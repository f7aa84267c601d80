// Shut-down of the package layer: every mount request and archive released, every entry
// still open closed (package entries, loose files, a preloaded package's entries), with
// their unload callbacks run, and the pools usable again afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Shuts the package layer down while entries are still open and checks that records, files and
// callbacks are all accounted for. The fixture packs three small items beside one loose file and
// makes that scratch folder the working folder, so archiveMount and the relative paths find them.
// Each test mounts, opens entries, then calls archiveUnmountAll before archiveCloseAllEntries and
// compares the returned counts with the pools' own.
ArchiveWriterItem item(const char* name, size_t size, bool compress) {
  ArchiveWriterItem i;
  i.name = name;
  // The fill byte is the low byte of the size, so 5000 (0x1388) gives 0x88.
  i.content.assign(size, static_cast<uint8_t>(size));
  i.compress = compress;
  return i;
}

class ArchiveReleaseAll : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(memStartUp(32u << 20, 1u << 20), 1);
    ASSERT_EQ(fileLockCreate(), 1);
    folder_ = testsupport::makeScratchDir("release-all");
    ASSERT_FALSE(folder_.empty());
    // The old working folder is saved before the change because TearDown has to return to it.
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    ArchiveWriterOutput out;
    std::string error;
    ASSERT_TRUE(archiveWriterBuild({item("a.bin", 100, false), item("b.bin", 5000, true), item("c.bin", 64, false)}, "",
                                   &out, &error))
        << error;
    ASSERT_TRUE(archiveWriterSave(out, folder_ + "/" + ARCHIVE_FILE_STEM, &error)) << error;
    ASSERT_TRUE(testsupport::writeFileBytes(folder_ + "/loose.txt", {1, 2, 3}));
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
  }
  void TearDown() override {
    // Tests may leave archives mounted and entries open; both are released here, while the file
    // lock and the heap still exist.
    archiveUnmountAll();
    archiveCloseAllEntries();
    // The process leaves the scratch folder before it is deleted. ADD_FAILURE does not return, so
    // the remaining clean-up still runs.
    if (chdir(previous_) != 0) ADD_FAILURE() << "could not return to " << previous_;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fileLockRelease();
    memShutDown();
  }

  // Leaves the entry open on purpose: closing it is the job of archiveCloseAllEntries, in the test
  // or in TearDown.
  static ArchiveOpenEntry* openRead(const char* path) {
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    if (archiveOpenEntry(path, &size, &e) != FILE_OK) return nullptr;
    if (!archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW) || archiveEntryRead(e, size) != FILE_OK) return nullptr;
    return e;
  }

  std::string folder_;
  char previous_[4096] = {};
};

int gUnloads = 0;
void countUnload(void*) { ++gUnloads; }

TEST_F(ArchiveReleaseAll, ReleasesArchivesThenEveryOpenEntry) {
  ASSERT_EQ(archiveMount(), 1);
  ASSERT_EQ(archivePreloadData(nameHash("AR")), 1);
  PackageArchive* archive = nullptr;
  ASSERT_NE(archiveFindEntry(nameHash("a.bin"), &archive), nullptr);
  gUnloads = 0;
  // One callback goes into each list, so skipping either list would leave the count at 1.
  growArrayPush(&archive->tocUnloadCallbacks, ArchiveUnloadCallback{countUnload, nullptr});
  growArrayPush(&archive->dataUnloadCallbacks, ArchiveUnloadCallback{countUnload, nullptr});

  // In the preloaded data, decoded into an owned buffer, a loose file with its file
  // still open, and one opened but never prepared.
  ASSERT_NE(openRead(".\\a.bin"), nullptr);
  ASSERT_NE(openRead(".\\b.bin"), nullptr);
  ArchiveOpenEntry* loose = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry(".\\loose.txt", &size, &loose), FILE_OK);
  ASSERT_NE(loose->file, nullptr);
  ArchiveOpenEntry* bare = nullptr;
  ASSERT_EQ(archiveOpenEntry(".\\c.bin", &size, &bare), FILE_OK);
  // Four entries but one file record: the package was preloaded, so only the loose file holds a
  // file open.
  ASSERT_EQ(archiveEntriesUsed(), 4);
  ASSERT_EQ(fileRecordsUsed(), 1);

  // The archive goes while its entries are open. The data of a.bin may point into the preloaded
  // block, so after this call the test closes that entry but never reads it.
  EXPECT_EQ(archiveUnmountAll(), 1);
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(archiveFindEntry(nameHash("a.bin"), nullptr), nullptr);
  EXPECT_EQ(gUnloads, 2) << "the table's and the data's unload callbacks";

  EXPECT_EQ(archiveCloseAllEntries(), 4);
  EXPECT_EQ(archiveEntriesUsed(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0) << "the loose file's record is closed too";
  // Repeating either call finds nothing and returns 0, which lets TearDown call both whatever a
  // test has already released.
  EXPECT_EQ(archiveCloseAllEntries(), 0) << "nothing left";
  EXPECT_EQ(archiveUnmountAll(), 0);

  // The pools work again: the same package mounts and reads.
  ASSERT_EQ(archiveMount(), 1);
  ArchiveOpenEntry* again = openRead(".\\b.bin");
  ASSERT_NE(again, nullptr);
  // Index 4999 is the last byte, so the whole entry must have been inflated. This mount and entry
  // are left to TearDown.
  EXPECT_EQ(static_cast<uint8_t*>(again->data)[4999], static_cast<uint8_t>(5000));
}

// Without a preload the entry reads through the data file, so the file record count also has to
// return to 0.
TEST_F(ArchiveReleaseAll, AMountedButNotPreloadedPackageIsReleasedToo) {
  ASSERT_EQ(archiveMount(), 1);
  ArchiveOpenEntry* e = openRead(".\\c.bin");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(archiveUnmountAll(), 1);
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(archiveCloseAllEntries(), 1);
  EXPECT_EQ(fileRecordsUsed(), 0);
}

} // namespace
