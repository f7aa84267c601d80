// A test package in a scratch folder: the file layer, paths and the archive pools brought
// up over a fresh folder, a package built there from named contents and mounted as the
// game mounts its own, and all of it taken down again, checking that no entry was left
// open. A fixture holds one as a member: open() in SetUp, close() in TearDown (after
// whatever still reads from the package has stopped). Header-only: the tests that use it
// link the foundation already.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/text/name_hash.h"
#include "tests/support/test_support.h"

namespace testsupport {

inline ArchiveWriterItem packageItem(const std::string& name, std::vector<uint8_t> content) {
  ArchiveWriterItem i;
  i.name = name;
  i.content = std::move(content);
  return i;
}

class ScratchPackage {
public:
  // Check with ASSERT_NO_FATAL_FAILURE: the folder or the file lock can fail.
  void open(const char* tag) {
    dir_ = makeScratchDir(tag);
    ASSERT_FALSE(dir_.empty()) << "no scratch folder for " << tag;
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
  }

  // Builds the items into the package file of the folder (replacing one mounted before)
  // and mounts it.
  void mount(const std::vector<ArchiveWriterItem>& items) {
    unmount();
    ArchiveWriterOutput built;
    std::string error;
    ASSERT_TRUE(archiveWriterBuild(items, "", &built, &error)) << error;
    ASSERT_TRUE(archiveWriterSave(built, dir_ + "/" + ARCHIVE_FILE_STEM, &error)) << error;
    ASSERT_EQ(archiveMountFolder((dir_ + "/").c_str()), 1);
    mounted_ = true;
  }

  void unmount() {
    if (!mounted_) return;
    archiveUnmountToc(nameHash("AR"));
    archiveUnloadData(nameHash("AR"));
    mounted_ = false;
  }

  // Unmounts, expects every entry closed, releases the file lock and removes the folder.
  void close(const char* leftOpen = "an entry was left open") {
    if (dir_.empty()) return;
    unmount();
    EXPECT_EQ(archiveEntriesUsed(), 0) << leftOpen;
    fileLockRelease();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }

  const std::string& dir() const { return dir_; }
  bool mounted() const { return mounted_; }

private:
  std::string dir_;
  bool mounted_ = false;
};

} // namespace testsupport
