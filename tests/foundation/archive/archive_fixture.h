// Shared set-up of the archive tests: memory, the file lock, a scratch folder and an
// archive generated at test time by the writer library.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/text/name_hash.h"
#include "platform/fatal.h"
#include "platform/io_internal.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"

namespace archivetest {

// Used only by the fixtures; never a real package's password.
inline const char* const kPassword = "Fixture-Pw1";

// Little-endian word of a table image at byte `at`, and its store.
inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}
inline void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

// Offsets in a writer-made table of `name`'s row, its entry record and its info record.
inline size_t rowOf(const std::vector<uint8_t>& toc, const char* name) {
  const uint32_t table = get32(toc, 0);
  for (uint32_t i = 0; i < get32(toc, 8); ++i) {
    const uint32_t entry = get32(toc, table + 4 * i);
    if (static_cast<int32_t>(get32(toc, entry + 8)) == nameHash(name)) return table + 4 * i;
  }
  ADD_FAILURE() << name << " not in the table";
  return 0;
}
inline size_t entryOf(const std::vector<uint8_t>& toc, const char* name) { return get32(toc, rowOf(toc, name)); }
inline size_t infoOf(const std::vector<uint8_t>& toc, const char* name) { return get32(toc, entryOf(toc, name)); }

inline std::vector<uint8_t> bytesOf(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

inline std::vector<uint8_t> textOf(size_t n, const char* word) {
  std::vector<uint8_t> v;
  while (v.size() < n) {
    for (const char* p = word; *p && v.size() < n; ++p) v.push_back(static_cast<uint8_t>(*p));
  }
  return v;
}

inline ArchiveWriterItem item(const char* name, std::vector<uint8_t> content, bool compress, bool encrypt) {
  ArchiveWriterItem i;
  i.name = name;
  i.content = std::move(content);
  i.compress = compress;
  i.encrypt = encrypt;
  return i;
}

// Plain, compressed, encrypted and both; mixed-case names; nested folders; an empty
// entry; hashes of both signs (checked by the tests).
inline std::vector<ArchiveWriterItem> fixtureItems() {
  std::vector<ArchiveWriterItem> items;
  items.push_back(item("Scripts\\a.eds", textOf(333, "group { value 1 } "), false, false));
  items.push_back(item("Scripts\\Menus\\Main.EDS", bytesOf(4097, 1), false, false));
  items.push_back(item("Textures\\Big\\IM-Logo.png", textOf(100000, "pixels-pixels "), true, false));
  items.push_back(item("Lang\\Strings\\Win32.lang", bytesOf(1001, 2), false, true));
  items.push_back(item("Sounds\\Deep\\Nested\\Music.bank", textOf(50000, "la-di-da 0123 "), true, true));
  items.push_back(item("ROMs\\Game.bin", bytesOf(70000, 3), true, true));
  items.push_back(item("Empty.txt", {}, false, false));
  items.push_back(item("Fonts\\QuixExt.eff", bytesOf(17, 4), false, false));
  items.push_back(item("Shaders\\sh_blend.psh", bytesOf(48, 5), false, true));
  return items;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

inline std::vector<std::string>& fatalMessages() {
  static std::vector<std::string> messages;
  return messages;
}
inline void recordFatal(const char* text, const char* caption) {
  fatalMessages().push_back(std::string(caption) + ": " + text);
}

class ArchiveTest : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("archive");
    ASSERT_FALSE(dir.empty());
    folder = dir + "/";
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    archiveSetPassword(kPassword);
    fatalMessages().clear();
    previousHook = platformSetFatalHook(recordFatal);
  }
  void TearDown() override {
    for (int i = 0; i < ARCHIVE_RECORD_COUNT && archiveRecordsUsed() > 0; ++i) {
      archiveUnloadData(nameHash("AR"));
      archiveUnmountToc(nameHash("AR"));
    }
    EXPECT_EQ(archiveRecordsUsed(), 0) << "an archive record could not be released";
    EXPECT_EQ(archiveEntriesUsed(), 0) << "a test left an entry open";
    EXPECT_EQ(fileRecordsUsed(), 0) << "a test left a file open";
    for (const std::string& m : fatalMessages()) {
      EXPECT_EQ(m.find(kPassword), std::string::npos) << "the password reached a message";
    }
    archiveSetPassword(nullptr);
    platformSetFatalHook(previousHook);
    platformIoSetExecutor(PLATFORM_IO_THREAD);
    filePoolInit();
    fileLockRelease();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Builds the pair from items into folder + sub.
  void pack(const std::vector<ArchiveWriterItem>& items, const std::string& sub = "") {
    std::string error;
    ASSERT_TRUE(archiveWriterBuild(items, kPassword, &built, &error)) << error;
    if (!sub.empty()) std::filesystem::create_directories(folder + sub);
    save(sub);
  }
  void save(const std::string& sub = "") {
    writeFile(folder + sub + ARCHIVE_FILE_STEM + ".mtc", built.toc);
    writeFile(folder + sub + ARCHIVE_FILE_STEM + ".mdf", built.data);
  }
  int32_t mount(bool preload) {
    if (!archiveMountFolder(folder.c_str())) return 0;
    if (preload) {
      EXPECT_EQ(archivePreloadData(nameHash("AR")), 1);
    }
    return 1;
  }

  std::string dir, folder;
  ArchiveWriterOutput built;
  PlatformFatalHook previousHook = nullptr;
};

// Opens, prepares (contentSize, 16, heap 4) and reads name: the read's result, or -1/-2
// for a failed open/prepare. out receives the contents on 0.
inline int32_t readEntry(const std::string& name, std::vector<uint8_t>* out) {
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(name.c_str(), &size, &e) != FILE_OK) return -1;
  if (!archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW)) {
    archiveCloseEntry(e);
    return -2;
  }
  const int32_t result = archiveEntryRead(e, size);
  if (result == FILE_OK && out) {
    const uint8_t* p = static_cast<const uint8_t*>(e->data);
    out->assign(p, p + size);
  }
  archiveCloseEntry(e);
  return result;
}

// The fixture's items plus a nested archive (its table and data) in the folder Inner\.
inline std::vector<ArchiveWriterItem> itemsWithNested(const ArchiveWriterOutput& nested) {
  std::vector<ArchiveWriterItem> outer = fixtureItems();
  outer.push_back(item("Inner\\AR_win32.mtc", nested.toc, false, false));
  outer.push_back(item("Inner\\AR_win32.mdf", nested.data, false, false));
  return outer;
}

// Every item but `except` reads in full and equal to its contents.
inline void expectItemsRead(const std::vector<ArchiveWriterItem>& items, const std::string& except = {}) {
  for (const ArchiveWriterItem& it : items) {
    if (it.name == except) continue;
    SCOPED_TRACE(it.name);
    std::vector<uint8_t> got;
    EXPECT_EQ(readEntry(it.name, &got), FILE_OK);
    EXPECT_EQ(got, it.content);
  }
}

// Unmounts and unloads a package and its nested archive: both records carry the name
// "AR", and each unload pair takes the first one.
inline void unloadNestedPair() {
  for (int i = 0; i < 2; ++i) {
    archiveUnmountToc(nameHash("AR"));
    archiveUnloadData(nameHash("AR"));
  }
}

} // namespace archivetest
