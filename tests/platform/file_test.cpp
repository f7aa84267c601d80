// OS file calls and overlapped reads with completion routines.
// Cases still wanted: EINTR in the middle of a pread (needs a signal-raising fake).
#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/io.h"
#include "platform/io_internal.h"
#include "platform/thread.h"
#include "tests/support/test_support.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Because 7 is odd, any 256 bytes in a row within a 512-byte block are all different, and the
// shift adds one per block: byte 0 is 0 and byte 512 is 3584 + 1, which wraps to 1. Data taken
// from the wrong offset or block therefore does not compare equal.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  return v;
}

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

class PlatformFiles : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeScratchDir("pfile");
    ASSERT_FALSE(dir.empty());
  }
  // The system call table, the executor and the injected fault are global to the process. They are
  // put back here, even after a failed assertion, so that one test cannot change the next.
  void TearDown() override {
    platformFileSyscallsReset();
    platformIoSetExecutor(PLATFORM_IO_THREAD);
    platformIoInjectFault(-1, 0, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Engine-style path: backslashes, converted only at the OS boundary.
  std::string enginePath(const std::string& name) const {
    // Only the joint and the name use backslashes. The scratch folder keeps its forward slashes,
    // so the tests also cover paths that mix both.
    std::string p = dir + "\\" + name;
    return p;
  }
  // Counts direct entries only, without looking into subfolders. A result of 1 after a write means
  // that the target stands alone and no temporary was left beside it.
  size_t entriesInDir() const {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir)) {
      (void)e;
      ++n;
    }
    return n;
  }
  std::string dir;
};

// [SECTION] Paths

struct PathCase {
  const char* name;
  const char* in;
  // The size told to the function, not the size of the real buffer, which is 64 bytes in each row.
  // A terminator counts towards it: "abc" needs 4.
  size_t outSize;
  int32_t result;
  const char* out;
};

class PlatformPathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(PlatformPathTable, ConvertsBackslashesOnly) {
  const PathCase& c = GetParam();
  char out[64];
  // The buffer starts without any terminator, so the string comparison holds only if the function
  // writes one itself, also in the rows where it refuses and must leave an empty string.
  memset(out, 'x', sizeof out);
  EXPECT_EQ(platformPathToOs(c.in, out, c.outSize), c.result);
  EXPECT_STREQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlatformPathTable,
    ::testing::Values(PathCase{"plain", "a/b.txt", 64, 1, "a/b.txt"},
                      PathCase{"engine", ".\\ROMs\\Game.bin", 64, 1, "./ROMs/Game.bin"},
                      PathCase{"caseKept", "Lang\\Strings\\Win32.LANG", 64, 1, "Lang/Strings/Win32.LANG"},
                      PathCase{"exactFit", "abc", 4, 1, "abc"},
                      // One byte short of room for the terminator: refused, not cut.
                      PathCase{"tooLong", "abcd", 4, 0, ""},
                      PathCase{"null", nullptr, 64, 0, ""}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

// [SECTION] Whole-file writes

TEST_F(PlatformFiles, WriteWholeReplacesAndLeavesNoTemporary) {
  const std::string target = dir + "/save.bin";
  writeFileBytes(target, pattern(5000));
  // Shorter than the 5000 bytes already there, so an overwrite in place without truncation would
  // leave an old tail and fail the comparison.
  const std::vector<uint8_t> fresh(300, 0x5A);
  ASSERT_EQ(platformFileWriteWhole(enginePath("save.bin").c_str(), fresh.data(), 300), 1);
  EXPECT_EQ(readFileBytes(target), fresh);
  EXPECT_EQ(entriesInDir(), 1u);
}

ssize_t failingWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
// Really writes, but at most 7 bytes a call. The 1000 bytes of the test below take 142 full calls
// and one of 6 bytes.
ssize_t shortWrite(int fd, const void* b, size_t n) { return ::write(fd, b, n > 7 ? 7 : n); }
// Reports no progress and leaves errno alone, so the EIO expected for this row has to come from
// platformFileWriteWhole itself.
ssize_t stalledWrite(int, const void*, size_t) { return 0; }
int failingFsync(int) {
  errno = EIO;
  return -1;
}
int failingRename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

struct WriteFault {
  const char* name;
  void (*install)(PlatformFileSyscalls*);
  uint32_t error;
};

// Takes the parameter interface alone, because TestWithParam would bring in a second testing::Test
// base next to the one in PlatformFiles.
class PlatformWriteFaults : public PlatformFiles, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(PlatformWriteFaults, FailureKeepsTheOldFileWhole) {
  const std::string target = dir + "/save.bin";
  const std::vector<uint8_t> old = pattern(4096);
  writeFileBytes(target, old);
  GetParam().install(platformFileSyscalls());
  const std::vector<uint8_t> fresh(100, 1);
  EXPECT_EQ(platformFileWriteWhole(target.c_str(), fresh.data(), 100), 0);
  EXPECT_EQ(platformLastError(), GetParam().error);
  // The real calls go back in before the folder is examined. The error was read first, directly
  // after the failing write, since later platform calls might replace it.
  platformFileSyscallsReset();
  EXPECT_EQ(readFileBytes(target), old);
  EXPECT_EQ(entriesInDir(), 1u); // the temporary is gone
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlatformWriteFaults,
    ::testing::Values(WriteFault{"writeFails", [](PlatformFileSyscalls* s) { s->write = failingWrite; }, ENOSPC},
                      // A write that makes no progress must not loop forever.
                      WriteFault{"writeStalls", [](PlatformFileSyscalls* s) { s->write = stalledWrite; }, EIO},
                      WriteFault{"fsyncFails", [](PlatformFileSyscalls* s) { s->fsync = failingFsync; }, EIO},
                      WriteFault{"renameFails", [](PlatformFileSyscalls* s) { s->rename = failingRename; }, EXDEV}),
    [](const ::testing::TestParamInfo<WriteFault>& i) { return std::string(i.param.name); });

TEST_F(PlatformFiles, ShortWritesAreContinuedUntilEveryByteIsIn) {
  platformFileSyscalls()->write = shortWrite;
  const std::vector<uint8_t> fresh = pattern(1000);
  ASSERT_EQ(platformFileWriteWhole((dir + "/s.bin").c_str(), fresh.data(), 1000), 1);
  EXPECT_EQ(readFileBytes(dir + "/s.bin"), fresh);
}

TEST_F(PlatformFiles, WriteIntoMissingFolderFails) {
  const uint8_t b = 1;
  EXPECT_EQ(platformFileWriteWhole((dir + "/nope/x.bin").c_str(), &b, 1), 0);
  EXPECT_EQ(platformLastError(), static_cast<uint32_t>(ENOENT));
}

// [SECTION] Folders

TEST_F(PlatformFiles, CreatesANestedChain) {
  // Neither a nor a/b exists beforehand, so each level has to be made in turn, and the trailing
  // separator must not count as one more, empty level.
  EXPECT_EQ(platformCreateDirectoryChain(enginePath("a\\b\\c\\").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  EXPECT_EQ(platformIsDirectory(enginePath("a\\b").c_str()), 1);
  EXPECT_EQ(platformCreateDirectoryChain((dir + "/a/b/c").c_str()), 1); // exists: fine
}

TEST_F(PlatformFiles, ChainThroughAFileFails) {
  writeFileBytes(dir + "/f", pattern(3));
  EXPECT_EQ(platformCreateDirectoryChain((dir + "/f/sub").c_str()), 0);
  EXPECT_EQ(platformLastError(), static_cast<uint32_t>(ENOTDIR));
  EXPECT_EQ(platformIsDirectory((dir + "/f").c_str()), 0);
}

TEST_F(PlatformFiles, OpenRefusesFoldersAndMissingFiles) {
  // A plain read-only open of a folder succeeds on POSIX systems, so the refusal with EISDIR needs
  // a check of its own after or before the open.
  EXPECT_EQ(platformFileOpenRead(dir.c_str()), -1);
  EXPECT_EQ(platformLastError(), static_cast<uint32_t>(EISDIR));
  EXPECT_EQ(platformFileOpenRead((dir + "/missing").c_str()), -1);
  EXPECT_EQ(platformLastError(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(platformFileExists((dir + "/missing").c_str()), 0);
}

// [SECTION] Overlapped reads

struct ReadResult {
  int calls = 0;
  uint32_t error = 0;
  uint32_t bytes = 0;
  uint64_t thread = 0;
};

// Writes plain, unsynchronised fields. That works because completions run on the issuing thread,
// the same one that polls calls. The ReadResult behind user must outlive the read.
void noteCompletion(uint32_t error, uint32_t bytes, void* user) {
  auto* r = static_cast<ReadResult*>(user);
  ++r->calls;
  r->error = error;
  r->bytes = bytes;
  r->thread = platformThreadCurrentId();
}

class PlatformReads : public PlatformFiles, public ::testing::WithParamInterface<PlatformIoExecutorKind> {
protected:
  void SetUp() override {
    PlatformFiles::SetUp();
    // Chosen before any read is issued, so the whole test runs on the executor of its row. The
    // base SetUp comes first because it makes the folder the data file goes into.
    platformIoSetExecutor(GetParam());
    data = pattern(10000);
    writeFileBytes(dir + "/data.bin", data);
    fd = platformFileOpenRead(enginePath("data.bin").c_str());
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    platformFileClose(fd);
    PlatformFiles::TearDown();
  }
  // Waits alertably until the completion has run.
  void drain(ReadResult& r) {
    while (r.calls == 0) platformSleepEx(PLATFORM_INFINITE, true);
  }
  std::vector<uint8_t> data;
  int fd = -1;
};

TEST_P(PlatformReads, CompletionRunsOnlyInAnAlertableSleepOfTheIssuer) {
  std::vector<uint8_t> buf(4000);
  ReadResult r;
  ASSERT_EQ(platformIoRead(fd, 1000, 4000, buf.data(), noteCompletion, &r), 0u);
  // With the thread executor this pause lets the read itself finish in the background. The
  // completion must still wait, because the sleep is not alertable.
  platformSleepEx(1, false);
  EXPECT_EQ(r.calls, 0); // a plain sleep never runs completions
  drain(r);
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.bytes, 4000u);
  EXPECT_EQ(r.thread, platformThreadCurrentId());
  EXPECT_EQ(0, memcmp(buf.data(), data.data() + 1000, 4000));
}

TEST_P(PlatformReads, ReadAcrossTheEndIsShort) {
  std::vector<uint8_t> buf(500);
  ReadResult r;
  // The file has 10000 bytes, so a read of 500 from 9800 reaches only 200 of them. Running into
  // the end is a short success, not an error.
  ASSERT_EQ(platformIoRead(fd, 9800, 500, buf.data(), noteCompletion, &r), 0u);
  drain(r);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.bytes, 200u);
}

TEST_P(PlatformReads, InjectedFaultsRefuseOrFailTheChosenRead) {
  std::vector<uint8_t> buf(100);
  ReadResult first, second, third;
  // The first argument counts reads from zero, so this hits the second one. With a last argument
  // of 0 the read is accepted and fails in its completion; with 1, as further down, the call
  // itself returns the error.
  platformIoInjectFault(1, EIO, 0);
  ASSERT_EQ(platformIoRead(fd, 0, 100, buf.data(), noteCompletion, &first), 0u);
  ASSERT_EQ(platformIoRead(fd, 0, 100, buf.data(), noteCompletion, &second), 0u);
  drain(first);
  drain(second);
  EXPECT_EQ(first.error, 0u);
  EXPECT_EQ(second.error, static_cast<uint32_t>(EIO));
  EXPECT_EQ(second.bytes, 0u);

  platformIoInjectFault(0, EBADF, 1);
  EXPECT_EQ(platformIoRead(fd, 0, 100, buf.data(), noteCompletion, &third), static_cast<uint32_t>(EBADF));
  EXPECT_EQ(platformSleepEx(0, true), PLATFORM_WAIT_TIMEOUT); // nothing was queued
  EXPECT_EQ(third.calls, 0);
  // Counts the refused read but neither of the two before it, so setting a fault also starts the
  // count again.
  EXPECT_EQ(platformIoReadsIssued(), 1);
}

TEST_P(PlatformReads, BadDescriptorIsRefused) {
  uint8_t b;
  ReadResult r;
  EXPECT_EQ(platformIoRead(-1, 0, 1, &b, noteCompletion, &r), static_cast<uint32_t>(EBADF));
  EXPECT_EQ(platformIoRead(fd, 0, 1, nullptr, noteCompletion, &r), static_cast<uint32_t>(EINVAL));
}

struct OtherIssuer {
  int fd;
  std::vector<uint8_t>* buf;
  ReadResult result;
};

// The thread that issues the read must also do the alertable waiting, as no other thread can run
// its completion. The result is read by the test only after the join.
void issueAndWait(void* arg) {
  auto* o = static_cast<OtherIssuer*>(arg);
  platformIoRead(o->fd, 0, static_cast<uint32_t>(o->buf->size()), o->buf->data(), noteCompletion, &o->result);
  while (o->result.calls == 0) platformSleepEx(PLATFORM_INFINITE, true);
}

TEST_P(PlatformReads, CompletionGoesToTheIssuingThreadNotAnother) {
  std::vector<uint8_t> buf(64);
  OtherIssuer o{fd, &buf, {}};
  PlatformThread* t = platformThreadStart(issueAndWait, &o);
  ASSERT_NE(t, nullptr);
  platformThreadJoin(t);
  EXPECT_EQ(o.result.calls, 1);
  EXPECT_NE(o.result.thread, platformThreadCurrentId());
  EXPECT_EQ(platformSleepEx(0, true), PLATFORM_WAIT_TIMEOUT);
}

// Interrupts the first call and hands out at most 3 bytes per call after that.
std::atomic<int> g_preadCalls{0};
// The counter is atomic because the thread executor makes these calls on another thread. Only the
// call that finds the counter at 0 fails with EINTR.
ssize_t interruptedThenDribbling(int fd, void* buffer, size_t size, off_t offset) {
  if (g_preadCalls.fetch_add(1) == 0) {
    errno = EINTR;
    return -1;
  }
  return ::pread(fd, buffer, size < 3 ? size : 3, offset);
}

TEST_P(PlatformReads, InterruptedAndPartialPreadsAreContinued) {
  // Needed because this test runs once for each executor in the same process, and the second run
  // would otherwise see no interrupted call.
  g_preadCalls.store(0);
  platformIoSetPread(interruptedThenDribbling);
  std::vector<uint8_t> buf(20);
  ReadResult r;
  ASSERT_EQ(platformIoRead(fd, 500, 20, buf.data(), noteCompletion, &r), 0u);
  drain(r);
  platformIoSetPread(nullptr);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.bytes, 20u);
  EXPECT_EQ(0, memcmp(buf.data(), data.data() + 500, 20));
  // The 20 bytes arrive as six pieces of 3 and one of 2, which makes seven calls after the
  // interrupted one. The interrupted call must be repeated, not reported.
  EXPECT_EQ(g_preadCalls.load(), 1 + 7); // one interrupted call, then 3-byte pieces
}

INSTANTIATE_TEST_SUITE_P(Executors, PlatformReads, ::testing::Values(PLATFORM_IO_THREAD, PLATFORM_IO_INLINE),
                         [](const ::testing::TestParamInfo<PlatformIoExecutorKind>& i) {
                           return std::string(i.param == PLATFORM_IO_INLINE ? "inline" : "ioThread");
                         });

} // namespace
