// Package archive: mount, lookup and entry reads from a generated fixture, preloaded
// and from the data file.
// Cases still wanted: preloading a nested archive's data (both records share the name
// "AR", so only the first is reached by name).
#include "tests/foundation/archive/archive_fixture.h"

#include <unistd.h>

#include <cerrno>

#include <set>
#include <algorithm>

using namespace archivetest;

namespace {

class ArchiveReadBack : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchiveReadBack, EveryEntryByteIdentical) {
  const bool preload = GetParam();
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  const std::vector<ArchiveWriterItem> items = fixtureItems();
  pack(items);
  ASSERT_EQ(mount(preload), 1);
  bool negative = false, positive = false;
  for (const ArchiveWriterItem& it : items) {
    SCOPED_TRACE(it.name);
    const int32_t h = nameHash(it.name.c_str());
    (h < 0 ? negative : positive) = true;
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archiveOpenEntry((".\\" + it.name).c_str(), &size, &e), FILE_OK);
    EXPECT_EQ(size, it.content.size());
    EXPECT_EQ(e->state, preload ? 0 : 1);
    ASSERT_EQ(archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW), 1);
    EXPECT_LE(fileRecordsUsed(), 2);
    ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
    const uint8_t* p = static_cast<const uint8_t*>(e->data);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), it.content);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    const bool plain = !it.compress && !it.encrypt;
    if (preload && plain) {
      // Zero-copy: a pointer into the preloaded data.
      EXPECT_EQ(e->state, 0);
      EXPECT_EQ(p, e->archive->data + e->info->dataOffset);
    } else {
      EXPECT_EQ(e->state, 1);
    }
    EXPECT_EQ(archiveCloseEntry(e), 1);
    EXPECT_EQ(archiveEntriesUsed(), 0);
    EXPECT_EQ(fileRecordsUsed(), 0);
  }
  EXPECT_TRUE(negative && positive) << "the fixture should hold hashes of both signs";
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveReadBack, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "preloaded" : "fromDataFile"; });

// The same entry by every spelling a caller uses.
class ArchiveLookup : public ArchiveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArchiveLookup, FindsTheOneEntry) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry(GetParam(), &size, &e), FILE_OK);
  EXPECT_EQ(e->info, archiveFindEntry(nameHash("Scripts\\a.eds"), nullptr));
  EXPECT_EQ(size, 333u);
  EXPECT_EQ(archiveExists(GetParam()), 1);
  archiveCloseEntry(e);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveLookup,
                         ::testing::Values(".\\Scripts\\a.eds", "Scripts\\a.eds", "SCRIPTS/A.EDS", "./scripts//a.eds",
                                           ".\\\\Scripts\\\\a.EDS"));

TEST_F(ArchiveTest, MissingEntryAndBadPaths) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 77;
  EXPECT_EQ(archiveOpenEntry(".\\Scripts\\none.eds", &size, &e), FILE_ERR_OPEN);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(archiveExists(".\\Scripts\\none.eds"), 0);
  EXPECT_EQ(archiveOpenEntry(nullptr, &size, &e), FILE_ERR_ARGUMENT);
  EXPECT_EQ(archiveOpenEntry("", &size, &e), FILE_ERR_ARGUMENT);
  // 768 characters and more were never tested before: a 768-character path is refused.
  const std::string longPath(768, 'a');
  EXPECT_EQ(archiveOpenEntry(longPath.c_str(), &size, &e), FILE_ERR_ARGUMENT);
  EXPECT_EQ(archiveExists(longPath.c_str()), 0);
  EXPECT_EQ(archiveOpenEntry(longPath.substr(1).c_str(), &size, &e), FILE_ERR_OPEN);
  EXPECT_EQ(archiveEntryRead(nullptr, 1), FILE_ERR_ARGUMENT);
  EXPECT_EQ(archiveCloseEntry(nullptr), FILE_ERR_ARGUMENT);
  EXPECT_EQ(archiveEntryPrepare(nullptr, 1, 16, HEAP_SYSTEM_SLOW), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

TEST_F(ArchiveTest, ReadOfAClosedRecordIsRefused) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Scripts\\a.eds", &size, &e), FILE_OK);
  archiveCloseEntry(e);
  EXPECT_EQ(archiveEntryRead(e, size), FILE_ERR_NOT_OPEN);
  EXPECT_EQ(archiveCloseEntry(e), FILE_ERR_ARGUMENT);
}

TEST_F(ArchiveTest, The769thOpenFindsNoRecord) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  std::vector<ArchiveOpenEntry*> open;
  for (int i = 0; i < ARCHIVE_ENTRY_RECORD_COUNT; ++i) {
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archiveOpenEntry("Scripts\\a.eds", &size, &e), FILE_OK);
    open.push_back(e);
  }
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(archiveOpenEntry("Scripts\\a.eds", &size, &e), FILE_ERR_NO_ENTRY_RECORD);
  EXPECT_EQ(archiveOpenEntry("Scripts\\missing", &size, &e), FILE_ERR_NO_ENTRY_RECORD);
  for (ArchiveOpenEntry* o : open) archiveCloseEntry(o);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

TEST_F(ArchiveTest, MagFolderFallback) {
  pack(fixtureItems(), "Mag/");
  ASSERT_EQ(mount(true), 1);
  std::vector<uint8_t> got;
  EXPECT_EQ(readEntry("Lang\\Strings\\Win32.lang", &got), FILE_OK);
  EXPECT_EQ(got, fixtureItems()[3].content);
}

TEST_F(ArchiveTest, NoPackageFailsTheMountAndLeavesNoRecord) {
  EXPECT_EQ(mount(false), 0);
  EXPECT_EQ(archiveRecordsUsed(), 0);
}

TEST_F(ArchiveTest, PasswordFromTheKeyFileBesideThePackage) {
  archiveSetPassword(nullptr);
  ASSERT_EQ(unsetenv("PELLMORA_PACKAGE_PASSWORD"), 0);
  pack(fixtureItems());
  writeFile(folder + ARCHIVE_FILE_STEM + ".key", textOf(strlen(kPassword), kPassword));
  ASSERT_EQ(mount(true), 1);
  std::vector<uint8_t> got;
  EXPECT_EQ(readEntry("ROMs\\Game.bin", &got), FILE_OK);
  EXPECT_EQ(got, fixtureItems()[5].content);
}

TEST_F(ArchiveTest, PasswordFromTheEnvironment) {
  archiveSetPassword(nullptr);
  ASSERT_EQ(setenv("PELLMORA_PACKAGE_PASSWORD", kPassword, 1), 0);
  pack(fixtureItems());
  ASSERT_EQ(mount(false), 1);
  std::vector<uint8_t> got;
  EXPECT_EQ(readEntry("ROMs\\Game.bin", &got), FILE_OK);
  EXPECT_EQ(got, fixtureItems()[5].content);
  unsetenv("PELLMORA_PACKAGE_PASSWORD");
}

// A loose file stands in when no package holds the name.
TEST_F(ArchiveTest, LooseProjectIniOpensInState2) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::vector<uint8_t> ini = textOf(40, "FULLSCREEN=0\n");
  writeFile("project.ini", ini);
  EXPECT_EQ(archiveExists(".\\project.ini"), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry(".\\project.ini", &size, &e), FILE_OK);
  EXPECT_EQ(e->state, 2);
  EXPECT_EQ(size, ini.size());
  // Room for a terminator; a read asked for more than the file holds gets the file.
  ASSERT_EQ(archiveEntryPrepare(e, size + 1, 16, HEAP_SYSTEM_SLOW), 1);
  ASSERT_EQ(archiveEntryRead(e, size + 1), FILE_OK);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), ini);
  EXPECT_EQ(archiveCloseEntry(e), 1);
  ASSERT_EQ(chdir(cwd), 0);
}

// Names from data never leave the base folder: the loose-file fallback and archiveExists
// refuse a ".." component, a rooted and a drive-qualified name as not found, though the
// files they name exist; a plain loose name beside them still opens.
struct EscapeCase {
  const char* name;
  const char* path;
};

class ArchiveLooseEscape : public ArchiveTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ArchiveLooseEscape, FindsNothingOutsideTheBase) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  // base/ is the working folder; secret.txt lies beside it, x in the folder above that.
  std::filesystem::create_directories(folder + "base/Scripts");
  writeFile(folder + "secret.txt", textOf(10, "secret"));
  writeFile(folder + "base/Scripts/inside.txt", textOf(10, "inside"));
  testsupport::ScopedWorkingFolder inside(folder + "base");
  ASSERT_TRUE(inside.ok());
  ASSERT_TRUE(std::filesystem::exists(std::string("../secret.txt")));

  const char* path = GetParam().path;
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 1234;
  EXPECT_EQ(archiveOpenEntry(path, &size, &e), FILE_ERR_OPEN);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(size, 1234u) << "nothing is written for a refused name";
  EXPECT_EQ(archiveExists(path), 0);
  EXPECT_EQ(archiveReadWholeEntry(path), nullptr);

  // The ordinary loose file is still found, with either separator.
  for (const char* ok : {".\\Scripts\\inside.txt", "Scripts/inside.txt", "./Scripts/./inside.txt"}) {
    SCOPED_TRACE(ok);
    EXPECT_EQ(archiveExists(ok), 1);
    ASSERT_EQ(archiveOpenEntry(ok, &size, &e), FILE_OK);
    EXPECT_EQ(e->state, ARCHIVE_ENTRY_LOOSE_FILE);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(archiveCloseEntry(e), ARCHIVE_CLOSED);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveLooseEscape,
    ::testing::Values(EscapeCase{"backslashParents", "..\\..\\etc\\passwd"}, EscapeCase{"rooted", "/etc/passwd"},
                      EscapeCase{"rootedBackslash", "\\etc\\passwd"},
                      EscapeCase{"parentInTheMiddle", "Scripts/../../x"}, EscapeCase{"parentOfBase", "..\\secret.txt"},
                      EscapeCase{"parentAfterBase", ".\\..\\secret.txt"}, EscapeCase{"driveQualified", "C:\\secret.txt"},
                      EscapeCase{"driveRelative", "c:secret.txt"}, EscapeCase{"trailingParent", "Scripts\\.."}),
    [](const testing::TestParamInfo<EscapeCase>& row) { return std::string(row.param.name); });

// Code that must open a file by a path of its own (absolute) has its own call.
TEST_F(ArchiveTest, AbsolutePathsOpenOnlyThroughTheCodeOnlyCall) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  const std::vector<uint8_t> bytes = textOf(25, "abs");
  writeFile(folder + "outside.bin", bytes);
  const std::string absolute = folder + "outside.bin";
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(archiveOpenEntry(absolute.c_str(), &size, &e), FILE_ERR_OPEN);
  ASSERT_EQ(archiveOpenEntryAbsolute(absolute.c_str(), &size, &e), FILE_OK);
  EXPECT_EQ(e->state, ARCHIVE_ENTRY_LOOSE_FILE);
  EXPECT_EQ(size, bytes.size());
  ASSERT_EQ(archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW), 1);
  ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), bytes);
  EXPECT_EQ(archiveCloseEntry(e), ARCHIVE_CLOSED);
  EXPECT_EQ(archiveOpenEntryAbsolute((folder + "absent.bin").c_str(), &size, &e), FILE_ERR_OPEN);
  EXPECT_EQ(archiveOpenEntryAbsolute(nullptr, &size, &e), FILE_ERR_ARGUMENT);
}

TEST_F(ArchiveTest, TerminatorRoomGetsItsOwnBuffer) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Scripts\\a.eds", &size, &e), FILE_OK);
  ASSERT_EQ(archiveEntryPrepare(e, size + 2, 16, HEAP_SYSTEM_SLOW), 1);
  EXPECT_EQ(e->state, 1);
  EXPECT_NE(e->data, e->archive->data + e->info->dataOffset);
  // Asked for more than the entry holds: only the entry's bytes are copied (a read past
  // contentSize used to run over the next entry and the buffer).
  ASSERT_EQ(archiveEntryRead(e, size + 5000), FILE_OK);
  char* text = static_cast<char*>(e->data);
  text[size] = 0;
  text[size + 1] = 0;
  const std::vector<uint8_t> expected = fixtureItems()[0].content;
  EXPECT_EQ(std::string(text), std::string(expected.begin(), expected.end()));
  archiveCloseEntry(e);
}

// A compressed entry prepared with a size below contentSize used to inflate past its
// buffer; the buffer now holds at least contentSize.
class ArchiveSmallPrepare : public ArchiveTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArchiveSmallPrepare, DecodesWholeContents) {
  const ArchiveWriterItem it = fixtureItems()[static_cast<size_t>(GetParam())];
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry(it.name.c_str(), &size, &e), FILE_OK);
  ASSERT_EQ(archiveEntryPrepare(e, 1, 16, HEAP_SYSTEM_SLOW), 1);
  ASSERT_EQ(archiveEntryRead(e, 1), FILE_OK);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), it.content);
  archiveCloseEntry(e);
}

// Compressed; encrypted; both.
INSTANTIATE_TEST_SUITE_P(Archive, ArchiveSmallPrepare, ::testing::Values(2, 3, 4));

TEST_F(ArchiveTest, EncryptedEntryDeliversStoredSizeBytes) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Lang\\Strings\\Win32.lang", &size, &e), FILE_OK);
  EXPECT_EQ(e->info->storedSize, 1008u);
  ASSERT_EQ(archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW), 1);
  EXPECT_GE(e->dataCapacity, e->info->storedSize);
  ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), fixtureItems()[3].content);
  // The padding of the last block decrypts to the writer's zeros.
  EXPECT_EQ(std::vector<uint8_t>(p + size, p + 1008), std::vector<uint8_t>(7, 0));
  archiveCloseEntry(e);
}

// The direct pointer used to ignore the alignment asked for.
TEST_F(ArchiveTest, MisalignedDirectPointerIsCopied) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  for (const ArchiveWriterItem& it : fixtureItems()) {
    if (it.compress || it.encrypt || it.content.empty()) continue;
    SCOPED_TRACE(it.name);
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archiveOpenEntry(it.name.c_str(), &size, &e), FILE_OK);
    const uint8_t* direct = e->archive->data + e->info->dataOffset;
    constexpr uint32_t kAlign = 4096;
    ASSERT_EQ(archiveEntryPrepare(e, size, kAlign, HEAP_SYSTEM_SLOW), 1);
    ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e->data) % kAlign, 0u);
    EXPECT_EQ(e->data == direct, reinterpret_cast<uintptr_t>(direct) % kAlign == 0);
    const uint8_t* p = static_cast<const uint8_t*>(e->data);
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), it.content);
    archiveCloseEntry(e);
  }
}

TEST_F(ArchiveTest, ClosingAPreloadedEntryFreesOnlyTheRecord) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Scripts\\Menus\\Main.EDS", &size, &e), FILE_OK);
  ASSERT_EQ(archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW), 1);
  ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(archiveCloseEntry(e), 1);
  EXPECT_EQ(archiveEntriesUsed(), 0);
  // The bytes still belong to the archive and stay readable.
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), fixtureItems()[1].content);
}

TEST_F(ArchiveTest, ClosingTheFileKeepsTheData) {
  pack(fixtureItems());
  ASSERT_EQ(mount(false), 1);
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Textures\\Big\\IM-Logo.png", &size, &e), FILE_OK);
  EXPECT_EQ(fileRecordsUsed(), 1);
  ASSERT_EQ(archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW), 1);
  ASSERT_EQ(archiveEntryRead(e, size), FILE_OK);
  EXPECT_EQ(archiveEntryCloseFile(e), 1);
  EXPECT_EQ(fileRecordsUsed(), 0);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), fixtureItems()[2].content);
  EXPECT_EQ(archiveCloseEntry(e), 1);
}

TEST_F(ArchiveTest, WithoutPreloadAThirdOpenWaitsForAFileRecord) {
  pack(fixtureItems());
  ASSERT_EQ(mount(false), 1);
  ArchiveOpenEntry* a = nullptr;
  ArchiveOpenEntry* b = nullptr;
  ArchiveOpenEntry* c = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry("Scripts\\a.eds", &size, &a), FILE_OK);
  ASSERT_EQ(archiveOpenEntry("Empty.txt", &size, &b), FILE_OK);
  EXPECT_EQ(archiveOpenEntry("Fonts\\QuixExt.eff", &size, &c), FILE_ERR_NO_ENTRY_RECORD);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(archiveEntriesUsed(), 2);
  archiveCloseEntry(a);
  archiveCloseEntry(b);
}

TEST_F(ArchiveTest, UnmountReturnsTheRecordAndLookupsFail) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  EXPECT_EQ(archiveRecordsUsed(), 1);
  EXPECT_EQ(archiveUnloadData(nameHash("AR")), 1);
  EXPECT_EQ(archiveRecordsUsed(), 1);
  // Data gone, table still there: entries come from the data file again.
  std::vector<uint8_t> got;
  EXPECT_EQ(readEntry("Scripts\\a.eds", &got), FILE_OK);
  EXPECT_EQ(archiveUnmountToc(nameHash("AR")), 1);
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(archiveExists("Scripts\\a.eds"), 0);
  EXPECT_EQ(archiveUnmountToc(nameHash("AR")), 0);
  EXPECT_EQ(archiveReleaseMountRequest(nameHash("AR")), 0);
}

TEST_F(ArchiveTest, WholeEntryAndLocation) {
  pack(fixtureItems());
  ASSERT_EQ(mount(true), 1);
  ArchiveOpenEntry* e = archiveReadWholeEntry(".\\Sounds\\Deep\\Nested\\Music.bank");
  ASSERT_TRUE(e);
  const uint8_t* p = static_cast<const uint8_t*>(e->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + e->info->contentSize), fixtureItems()[4].content);
  archiveCloseEntry(e);
  EXPECT_EQ(archiveReadWholeEntry("nothing.here"), nullptr);
  uint32_t size = 1;
  const uint32_t offset = archiveEntryLocation("Fonts\\QuixExt.eff", &size);
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(offset % 16, 0u);
  EXPECT_EQ(archiveEntryLocation("nothing.here", &size), 0u);
  EXPECT_EQ(size, 0u);
}

TEST_F(ArchiveTest, EmptyArchiveIsSkippedBySearch) {
  std::vector<ArchiveWriterItem> none;
  pack(none);
  ASSERT_EQ(mount(true), 1);
  EXPECT_EQ(archiveFindEntry(nameHash("Scripts\\a.eds"), nullptr), nullptr);
  EXPECT_EQ(archiveExists("Scripts\\a.eds"), 0);
}

// A table that is itself an entry of a mounted archive makes a nested archive whose
// entries are read from the parent's data file at the nested data's offset.
class ArchiveNested : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchiveNested, EntriesReadThroughTheParent) {
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  const std::vector<ArchiveWriterItem> inner = {item("Deep\\x.txt", textOf(1000, "inner "), false, false),
                                                item("Deep\\y.bin", bytesOf(3000, 9), true, true)};
  ArchiveWriterOutput innerPair;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(inner, kPassword, &innerPair, &error)) << error;
  pack(itemsWithNested(innerPair));
  ASSERT_EQ(mount(GetParam()), 1);
  ASSERT_EQ(archiveMountFolder(".\\Inner\\"), 1);
  EXPECT_EQ(archiveRecordsUsed(), 2);
  EXPECT_EQ(fileRecordsUsed(), 0) << "the nested table keeps no file open";
  expectItemsRead(inner);
  unloadNestedPair();
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveNested, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "parentPreloaded" : "parentOnDisk"; });

// Heap 4 in this binary is a 32 MiB arena: a sparse data file or table of almost 4 GiB
// cannot be given a buffer. The allocations used to go unchecked.
#if PELLMORA_SYSTEM_HEAP
#define SKIP_WITHOUT_ARENA() GTEST_SKIP() << "the system heap would try to provide the block"
#else
#define SKIP_WITHOUT_ARENA() (void)0
#endif

TEST_F(ArchiveTest, PreloadWithoutMemoryLeavesEntriesOnDisk) {
  SKIP_WITHOUT_ARENA();
  pack(fixtureItems());
  ASSERT_EQ(truncate((folder + ARCHIVE_FILE_STEM + ".mdf").c_str(), 0xF0000000ll), 0) << errno;
  ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
  EXPECT_EQ(archivePreloadData(nameHash("AR")), 0);
  EXPECT_EQ(archiveRecordsUsed(), 1);
  EXPECT_EQ(fileRecordsUsed(), 0);
  std::vector<uint8_t> got;
  EXPECT_EQ(readEntry("Scripts\\a.eds", &got), FILE_OK);
  EXPECT_EQ(got, fixtureItems()[0].content);
}

TEST_F(ArchiveTest, TableWithoutMemoryFailsTheMount) {
  SKIP_WITHOUT_ARENA();
  pack(fixtureItems());
  ASSERT_EQ(truncate((folder + ARCHIVE_FILE_STEM + ".mtc").c_str(), 0xF0000000ll), 0) << errno;
  EXPECT_EQ(archiveMountFolder(folder.c_str()), 0);
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
}

TEST_F(ArchiveTest, CodedNestedTableIsRefused) {
  std::vector<ArchiveWriterItem> outer = fixtureItems();
  outer.push_back(item("Inner\\AR_win32.mtc", bytesOf(64, 1), true, false));
  outer.push_back(item("Inner\\AR_win32.mdf", bytesOf(64, 2), false, false));
  pack(outer);
  ASSERT_EQ(mount(true), 1);
  EXPECT_EQ(archiveMountFolder(".\\Inner\\"), 0);
  EXPECT_EQ(archiveRecordsUsed(), 1);
}

// [SECTION] Reads past the contents, nested slices, wrapping ranges
// Package archive: reads that ask for more than an entry holds, nested archives whose
// entries stray outside their slice of the parent's data, and ranges whose 32-bit sums
// wrap.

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
