// Loose files: result codes, chained reads and their callbacks, whole-file writes and
// directory creation.
// Cases still wanted: a close that fails (needs a fake close call).
#include "foundation/files/file.h"
#include "foundation/files/file_internal.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/io.h"
#include "platform/io_internal.h"
#include "platform/thread.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Exercises the loose-file layer on real files in a scratch folder made for each test. A typical
// test opens a record, reads through the plain, waiting or chained call, and closes it.
// Completions of asynchronous reads run in the issuing thread's alertable sleep, so tests pump
// them with platformSleepEx(..., true). Failures come from platformIoInjectFault or a replaced
// system call, while fatal messages and retry sleeps land in globals through hooks. FileLayer
// undoes these settings after each test and checks that no record stayed open.
constexpr uint32_t MiB = 1u << 20;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // i * 13 alone repeats every 256 bytes; the shifted term changes the sequence every 2048. Byte 0
  // is 0, while byte 2048 is 1.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 13) ^ (i >> 11));
  return v;
}

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

struct Messages {
  int count = 0;
  std::string text, caption;
};
Messages g_messages;
void hookMessage(const char* text, const char* caption) {
  ++g_messages.count;
  g_messages.text = text;
  g_messages.caption = caption;
}

std::vector<uint32_t> g_sleeps;
// Notes the requested wait without sleeping, so tests that exhaust the retries take no real time
// and can check the delays.
void countSleep(uint32_t ms) { g_sleeps.push_back(ms); }

class FileLayer : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("files");
    ASSERT_FALSE(dir.empty());
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    g_messages = Messages{};
    g_sleeps.clear();
    previousHook = platformSetFatalHook(hookMessage);
    fileSetRetrySleep(countSleep);
    // Index -1 matches no read, so the test starts with no fault armed.
    platformIoInjectFault(-1, 0, 0);
  }
  void TearDown() override {
    platformIoInjectFault(-1, 0, 0);
    // Some tests switch to the inline executor; tests that choose none rely on the threaded one
    // being back.
    platformIoSetExecutor(PLATFORM_IO_THREAD);
    platformFileSyscallsReset();
    fileSetRetrySleep(nullptr);
    platformSetFatalHook(previousHook);
    // Must run before filePoolInit resets the pool, or a leaked record would go unnoticed.
    EXPECT_EQ(fileRecordsUsed(), 0) << "a test left a file open";
    filePoolInit();
    fileLockRelease();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir, ec);
  }
  std::string file(const std::string& name, size_t bytes) {
    std::string p = dir + "/" + name;
    writeFileBytes(p, pattern(bytes));
    return p;
  }
  std::string dir;
  // Whatever hook was installed before the test, kept so that TearDown can put it back.
  PlatformFatalHook previousHook = nullptr;
};

// [SECTION] Result codes

struct CodeCase {
  const char* name;
  // Runs the case in the fixture's folder and returns the code under test.
  std::function<int32_t(FileLayer&, const std::string& dir)> run;
  int32_t expected;
};

class FileCodes : public FileLayer, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(FileCodes, Table) { EXPECT_EQ(GetParam().run(*this, dir), GetParam().expected); }

// A path of exactly n characters inside dir (nested folders keep each name under the
// system's 255-byte limit).
std::string pathOfLength(const std::string& dir, size_t n) {
  std::string p = dir;
  // Each round adds 200 characters, a slash and a 199-character folder, and stops while the last
  // name still has 1 to 200 characters to fill. With a 40-character dir and n = 768, p grows to
  // 240, 440 and 640, then takes a slash and 127 letters. n must exceed dir.size() + 1, otherwise
  // the subtraction below wraps around.
  while (p.size() + 1 + 200 < n) {
    p += "/" + std::string(199, 'd');
    fs::create_directory(p);
  }
  p += "/";
  p += std::string(n - p.size(), 'f');
  return p;
}

int32_t openAndClose(const std::string& path) {
  uint32_t size = 0;
  FileRecord* r = nullptr;
  int32_t code = fileOpen(path.c_str(), &size, &r);
  // A failed open must leave nothing to close. If it kept a record, the leak check in TearDown
  // would report it.
  if (code == FILE_OK) fileClose(r);
  return code;
}

int32_t readOnOpenFile(FileLayer& f, uint32_t fileBytes, std::function<int32_t(FileRecord*, std::vector<uint8_t>&)> body) {
  std::string p = f.file("r.bin", fileBytes);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  if (fileOpen(p.c_str(), &size, &r) != FILE_OK) return -1;
  // Larger than any read the rows ask for, so a refusal comes from the file layer's own checks and
  // not from a short buffer.
  std::vector<uint8_t> buf(3 * MiB);
  // The body may return with a read still in flight, as the two-read row does. The loop that
  // follows pumps until it has landed, because buf is a local and must outlive the read.
  int32_t code = body(r, buf);
  while (r->pendingBuffer) platformSleepEx(PLATFORM_INFINITE, true);
  fileClose(r);
  return code;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileCodes,
    ::testing::Values(
        CodeCase{"readOverOnePiece",
                 [](FileLayer& f, const std::string&) {
                   return readOnOpenFile(f, 2 * MiB, [](FileRecord* r, std::vector<uint8_t>& b) {
                     // One byte over what a single read may carry. The file and the buffer both
                     // have room for it, so the size alone causes the refusal.
                     return fileReadAsync(r, 0, MiB + 1, b.data());
                   });
                 },
                 FILE_ERR_ARGUMENT},
        CodeCase{"path768", [](FileLayer&, const std::string& d) { return openAndClose(pathOfLength(d, 768)); },
                 FILE_ERR_ARGUMENT},
        CodeCase{"path767",
                 [](FileLayer&, const std::string& d) {
                   std::string p = pathOfLength(d, 767);
                   // The file has to exist, since this row expects the open to succeed. The 768
                   // row needs none: it expects the argument error, not the open error that a
                   // missing file gives.
                   writeFileBytes(p, pattern(10));
                   return openAndClose(p);
                 },
                 FILE_OK},
        CodeCase{"nullPath", [](FileLayer&, const std::string&) { return openAndClose(std::string()); },
                 FILE_ERR_ARGUMENT},
        CodeCase{"emptyFileHoldsNoRecord",
                 [](FileLayer& f, const std::string&) {
                   int32_t code = openAndClose(f.file("empty.bin", 0));
                   // The code alone would not reveal a record left in use by the refused open, so
                   // a leak turns the result into -1.
                   return fileRecordsUsed() == 0 ? code : -1;
                 },
                 FILE_ERR_EMPTY},
        CodeCase{"missingFile", [](FileLayer&, const std::string& d) { return openAndClose(d + "/none.bin"); },
                 FILE_ERR_OPEN},
        CodeCase{"folderIsNotAFile", [](FileLayer&, const std::string& d) { return openAndClose(d); }, FILE_ERR_OPEN},
        CodeCase{"engineBackslashPath",
                 [](FileLayer& f, const std::string& d) {
                   f.file("b.bin", 4);
                   // The backslash has to be treated as a folder separator; on a POSIX system it
                   // would otherwise be part of the file name.
                   return openAndClose(d + "\\b.bin");
                 },
                 FILE_OK},
        CodeCase{"caseMatters",
                 [](FileLayer& f, const std::string& d) {
                   // This row needs a scratch file system that distinguishes case.
                   f.file("Case.bin", 4);
                   return openAndClose(d + "/case.bin");
                 },
                 FILE_ERR_OPEN},
        CodeCase{"thirdOpenWithTwoInUse",
                 [](FileLayer& f, const std::string&) {
                   std::string p = f.file("x.bin", 8);
                   uint32_t s;
                   FileRecord *a = nullptr, *b = nullptr, *c = nullptr;
                   fileOpen(p.c_str(), &s, &a);
                   fileOpen(p.c_str(), &s, &b);
                   // Two open records are the limit. The two successful opens are closed before
                   // returning, and c must still be null for the code to count.
                   int32_t code = fileOpen(p.c_str(), &s, &c);
                   fileClose(a);
                   fileClose(b);
                   return c == nullptr ? code : -1;
                 },
                 FILE_ERR_NO_ENTRY_RECORD},
        CodeCase{"readStartingPastTheEnd",
                 [](FileLayer& f, const std::string&) {
                   return readOnOpenFile(f, 100, [](FileRecord* r, std::vector<uint8_t>& b) {
                     // Offset 100 is the first position after the last byte, so there is nothing
                     // to read at all.
                     return fileReadWait(r, 100, 10, b.data());
                   });
                 },
                 FILE_ERR_READ},
        // Before: a read cut short by the end of the file reported success.
        CodeCase{"readRunningPastTheEnd",
                 [](FileLayer& f, const std::string&) {
                   return readOnOpenFile(f, 100, [](FileRecord* r, std::vector<uint8_t>& b) {
                     // Bytes 50 to 149 are asked for but the file ends after byte 99, so half of
                     // the read is available and it must still fail.
                     return fileReadWait(r, 50, 100, b.data());
                   });
                 },
                 FILE_ERR_READ},
        CodeCase{"readWholeFile",
                 [](FileLayer& f, const std::string&) {
                   return readOnOpenFile(f, 100, [](FileRecord* r, std::vector<uint8_t>& b) {
                     return fileReadWait(r, 0, 100, b.data());
                   });
                 },
                 FILE_OK},
        CodeCase{"secondReadWhileOneIsInFlight",
                 [](FileLayer& f, const std::string&) {
                   return readOnOpenFile(f, 100, [](FileRecord* r, std::vector<uint8_t>& b) {
                     // No alertable sleep separates the two calls, so the first completion cannot
                     // have run. The record still counts as busy even if the bytes have already
                     // arrived.
                     fileReadAsync(r, 0, 10, b.data());
                     return fileReadAsync(r, 10, 10, b.data() + 10);
                   });
                 },
                 FILE_ERR_READ},
        CodeCase{"closeNull", [](FileLayer&, const std::string&) { return fileClose(nullptr); }, FILE_ERR_ARGUMENT},
        CodeCase{"writeOverlongPath",
                 [](FileLayer&, const std::string& d) {
                   uint8_t b = 1;
                   // Writing reports an overlong path as a write error, whereas opening one
                   // reports an argument error.
                   return fileWriteWhole(pathOfLength(d, 768).c_str(), &b, 1);
                 },
                 FILE_ERR_WRITE},
        CodeCase{"writeIntoMissingFolder",
                 [](FileLayer&, const std::string& d) {
                   uint8_t b = 1;
                   // Shows that a whole-file write does not create the folders leading to its
                   // path.
                   return fileWriteWhole((d + "/no/such/x.bin").c_str(), &b, 1);
                 },
                 FILE_ERR_WRITE}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

TEST_F(FileLayer, FilesOfFourGiBOrMoreAreRefused) {
  // Positions are 32-bit; a larger file could not be read past 4 GiB.
  std::string p = dir + "/huge.bin";
  {
    // The inner scope closes the stream before the file is resized by path.
    std::ofstream f(p, std::ios::binary);
  }
  std::error_code ec;
  fs::resize_file(p, 0x100000000ull, ec); // sparse: no data written
  if (ec) GTEST_SKIP() << "the scratch file system cannot hold a sparse 4 GiB file";
  EXPECT_EQ(openAndClose(p), FILE_ERR_OPEN);
  EXPECT_EQ(fileRecordsUsed(), 0);
  // One byte less, 4294967295, is the largest size a uint32_t holds, and must still open.
  fs::resize_file(p, 0xFFFFFFFFull, ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(openAndClose(p), FILE_OK);
}

// [SECTION] Chained reads

struct ChainLog {
  int done = 0;
  int errors = 0;
  uint32_t error = 0;
  // Compared with the test's own thread id, to show that the callback did not run on the I/O
  // thread.
  uint64_t doneThread = 0;
  bool inSleep = false; // set only around the test's alertable sleeps
  bool doneInSleep = false;
};
ChainLog g_chain;

void chainDone(FileRecord*, void* user) {
  auto* log = static_cast<ChainLog*>(user);
  ++log->done;
  log->doneThread = platformThreadCurrentId();
  // Copies the flag at the moment of the call, so it is true if the callback ran inside the sleep
  // of sleepUntilChainEnds.
  log->doneInSleep = log->inSleep;
}
void chainError(FileRecord*, uint32_t error, void* user) {
  auto* log = static_cast<ChainLog*>(user);
  ++log->errors;
  log->error = error;
}

// Loops because one sleep may return after a single piece, while a chain of 2.5 MiB needs three
// completions. The wait has no timeout and relies on the chain ending in one of its two callbacks.
void sleepUntilChainEnds(FileRecord* r, ChainLog& log) {
  while (log.done == 0 && log.errors == 0) {
    log.inSleep = true;
    platformSleepEx(PLATFORM_INFINITE, true);
    log.inSleep = false;
  }
  EXPECT_EQ(r->pendingBuffer, nullptr);
}

struct ChainCase {
  const char* name;
  uint32_t size;
  // The size divided by 1 MiB, rounded up: the number of reads the chain must issue.
  int32_t pieces;
};

class FileChains : public FileLayer,
                   public ::testing::WithParamInterface<std::tuple<ChainCase, PlatformIoExecutorKind>> {};

TEST_P(FileChains, PiecesLandBackToBackAndDoneRunsInTheIssuersAlertableSleep) {
  const ChainCase& c = std::get<0>(GetParam());
  platformIoSetExecutor(std::get<1>(GetParam()));
  // A start that is not at zero shows that the file position and the buffer position advance
  // separately: file byte 3 lands in buf[0].
  const uint32_t offset = 3;
  std::string p = file("chain.bin", c.size + offset);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  ASSERT_EQ(fileOpen(p.c_str(), &size, &r), FILE_OK);
  // Filled with a value other than zero so that a stretch no read has written is likely to show in
  // the comparison.
  std::vector<uint8_t> buf(c.size, 0xEE);
  ChainLog log;
  platformIoInjectFault(-1, 0, 0); // restarts the count of reads issued
  ASSERT_EQ(fileReadAsyncChunked(r, offset, c.size, buf.data(), chainDone, &log, chainError, &log), FILE_OK);
  // This holds for the inline executor too: its read may be finished already, but the completion
  // still has to wait for an alertable sleep.
  platformSleepEx(1, false); // a plain sleep runs no completion
  EXPECT_EQ(log.done, 0);
  sleepUntilChainEnds(r, log);
  EXPECT_EQ(log.done, 1);
  EXPECT_EQ(log.errors, 0);
  EXPECT_TRUE(log.doneInSleep);
  EXPECT_EQ(log.doneThread, platformThreadCurrentId());
  EXPECT_EQ(platformIoReadsIssued(), c.pieces);
  const std::vector<uint8_t> whole = readFileBytes(p);
  EXPECT_EQ(0, memcmp(buf.data(), whole.data() + offset, c.size));
  // -1 is the idle value. Together with the cleared callback it shows that the record has left the
  // chained state and can take another read.
  EXPECT_EQ(r->chunksLeft, -1);
  EXPECT_EQ(r->doneCallback, nullptr);
  EXPECT_EQ(fileClose(r), FILE_OK);
}

// The sizes sit around the piece limit. 1 MiB + 1 needs a second read of a single byte, and
// exactly 2 MiB must stop at two without an empty third. Every size runs under both executors.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileChains,
    ::testing::Combine(::testing::Values(ChainCase{"twoAndAHalfMiB", 5 * MiB / 2, 3}, ChainCase{"oneMiB", MiB, 1},
                                         ChainCase{"oneMiBAndOne", MiB + 1, 2}, ChainCase{"twoMiB", 2 * MiB, 2},
                                         ChainCase{"small", 100, 1}),
                       ::testing::Values(PLATFORM_IO_INLINE, PLATFORM_IO_THREAD)),
    [](const ::testing::TestParamInfo<std::tuple<ChainCase, PlatformIoExecutorKind>>& i) {
      return std::string(std::get<0>(i.param).name) +
             (std::get<1>(i.param) == PLATFORM_IO_INLINE ? "_inline" : "_ioThread");
    });

struct ChainFault {
  const char* name;
  int32_t refuse; // 0: the piece completes with the error; 1: the piece is refused
  // How many fatal messages must appear: none when the piece completes with an error, one when it
  // is refused.
  int32_t messages;
};

class FileChainFaults : public FileLayer, public ::testing::WithParamInterface<ChainFault> {};

TEST_P(FileChainFaults, AFailedSecondPieceCallsOnlyTheErrorCallback) {
  // Before: after the error callback the completion went on to the done callback.
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  std::string p = file("chain.bin", 5 * MiB / 2);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  ASSERT_EQ(fileOpen(p.c_str(), &size, &r), FILE_OK);
  std::vector<uint8_t> buf(size);
  ChainLog log;
  // Reads are counted from 0, so index 1 is the second piece. The call also restarts the count,
  // which makes the later expectation of two issued reads exact.
  platformIoInjectFault(1, EIO, GetParam().refuse);
  // The call still returns FILE_OK, since the first piece was accepted. The failure of the second
  // can reach the caller through the error callback alone.
  ASSERT_EQ(fileReadAsyncChunked(r, 0, size, buf.data(), chainDone, &log, chainError, &log), FILE_OK);
  sleepUntilChainEnds(r, log);
  EXPECT_EQ(log.errors, 1);
  EXPECT_EQ(log.error, static_cast<uint32_t>(EIO));
  EXPECT_EQ(log.done, 0);
  EXPECT_EQ(platformIoReadsIssued(), 2); // nothing after the failed piece
  EXPECT_EQ(g_messages.count, GetParam().messages);
  // The chain state is reset and the callbacks are gone: a plain read calls nothing.
  EXPECT_EQ(r->chunksLeft, -1);
  EXPECT_EQ(r->tailBytes, 0u);
  EXPECT_EQ(r->bytesDone, 0u);
  EXPECT_EQ(r->errorCallback, nullptr);
  // This is read number 2 in the count, past the armed index 1, so the fault does not touch it.
  // The counts in log must stay as the failed chain left them.
  ASSERT_EQ(fileReadAsync(r, 0, 16, buf.data()), FILE_OK);
  while (r->pendingBuffer) platformSleepEx(PLATFORM_INFINITE, true);
  EXPECT_EQ(log.done, 0);
  EXPECT_EQ(log.errors, 1);
  EXPECT_EQ(fileClose(r), FILE_OK);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileChainFaults,
                         ::testing::Values(ChainFault{"completesWithError", 0, 0},
                                           // Before: a refused piece ended the chain with no callback at all.
                                           ChainFault{"refused", 1, 1}),
                         [](const ::testing::TestParamInfo<ChainFault>& i) { return std::string(i.param.name); });

TEST_F(FileLayer, ChainCutShortByTheFileEndReportsAnError) {
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  std::string p = file("short.bin", MiB + 10);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  ASSERT_EQ(fileOpen(p.c_str(), &size, &r), FILE_OK);
  std::vector<uint8_t> buf(2 * MiB);
  ChainLog log;
  // The first piece is read in full; the second asks for 1048576 bytes and finds 10. The callback
  // gets FILE_IO_SHORT_READ, as there is no system error to pass on.
  ASSERT_EQ(fileReadAsyncChunked(r, 0, 2 * MiB, buf.data(), chainDone, &log, chainError, &log), FILE_OK);
  sleepUntilChainEnds(r, log);
  EXPECT_EQ(log.done, 0);
  EXPECT_EQ(log.errors, 1);
  EXPECT_EQ(log.error, FILE_IO_SHORT_READ);
  EXPECT_EQ(fileClose(r), FILE_OK);
}

TEST_F(FileLayer, CloseLetsAReadInFlightLandFirst) {
  // Otherwise the completion would later write into a record already handed to the next
  // open.
  platformIoSetExecutor(PLATFORM_IO_THREAD);
  std::string p = file("c.bin", 2 * MiB);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  ASSERT_EQ(fileOpen(p.c_str(), &size, &r), FILE_OK);
  std::vector<uint8_t> buf(size);
  ChainLog log;
  ASSERT_EQ(fileReadAsyncChunked(r, 0, size, buf.data(), chainDone, &log, chainError, &log), FILE_OK);
  // Called without pumping first, so the wait for the outstanding read has to happen inside
  // fileClose. The test does not assert whether the done callback runs, just that no error is
  // reported and the record is free.
  EXPECT_EQ(fileClose(r), FILE_OK);
  EXPECT_EQ(log.errors, 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
  // An alertable sleep of zero would run a completion that was still queued. The timeout result
  // shows that there was none, which matters because log and buf are about to go out of scope.
  EXPECT_EQ(platformSleepEx(0, true), PLATFORM_WAIT_TIMEOUT); // nothing left queued
}

TEST_F(FileLayer, ReadWaitFillsALargeBufferAndFailsOnAnInjectedPiece) {
  std::string p = file("w.bin", 5 * MiB / 2);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  ASSERT_EQ(fileOpen(p.c_str(), &size, &r), FILE_OK);
  std::vector<uint8_t> buf(size);
  // 2.5 MiB is more than one read may carry, so the waiting call has to split the range itself.
  ASSERT_EQ(fileReadWait(r, 0, size, buf.data()), FILE_OK);
  EXPECT_EQ(buf, readFileBytes(p));
  platformIoInjectFault(1, EIO, 0);
  // Before: completion errors were not reported and the wait returned success.
  EXPECT_EQ(fileReadWait(r, 0, size, buf.data()), FILE_ERR_READ);
  // Without the fault this size takes three reads. Two shows that the wait gives up at the failed
  // piece.
  EXPECT_EQ(platformIoReadsIssued(), 2);
  EXPECT_EQ(fileClose(r), FILE_OK);
}

struct OpenerArgs {
  std::string path;
  // Atomic because three threads add to it at the same time.
  std::atomic<int> opened{0};
};
void openAndCloseMany(void* arg) {
  auto* a = static_cast<OpenerArgs*>(arg);
  for (int i = 0; i < 200; ++i) {
    uint32_t s;
    FileRecord* r = nullptr;
    // Three threads compete for two records, so a refused open is a normal outcome here and is
    // skipped.
    if (fileOpen(a->path.c_str(), &s, &r) == FILE_OK) {
      a->opened.fetch_add(1);
      fileClose(r);
    }
  }
}

TEST_F(FileLayer, RecordPoolIsSafeAcrossThreads) {
  // Before: the pool was unlocked while task threads opened files.
  OpenerArgs args;
  args.path = file("shared.bin", 64);
  PlatformThread* t[3];
  for (auto& th : t) th = platformThreadStart(openAndCloseMany, &args);
  // All threads must be finished before the counts are read and before args, which they point to,
  // goes out of scope.
  for (auto& th : t) platformThreadJoin(th);
  EXPECT_GT(args.opened.load(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
}

// [SECTION] Whole-file writes

int failRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

TEST_F(FileLayer, WriteWholeReplacesAtomically) {
  // The old content is longer than the new, so overwriting in place without truncating would leave
  // a tail of 1500 bytes and fail the comparison.
  std::string p = file("USR-DATA", 2000);
  const std::vector<uint8_t> fresh(500, 0x42);
  ASSERT_EQ(fileWriteWhole(p.c_str(), fresh.data(), 500), FILE_OK);
  EXPECT_EQ(readFileBytes(p), fresh);
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u); // no temporary left behind

  platformFileSyscalls()->rename = failRename; // the crash point: bytes written, not yet in place
  const std::vector<uint8_t> lost(700, 0x17);
  EXPECT_EQ(fileWriteWhole(p.c_str(), lost.data(), 700), FILE_ERR_WRITE);
  platformFileSyscallsReset();
  // The target still holds the 500 bytes of the first write, so a failed replacement neither
  // changes nor removes it.
  EXPECT_EQ(readFileBytes(p), fresh);
  entries = 0;
  for (auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
  // The temporary file must be gone after a failure too, otherwise the folder would hold two
  // files.
  EXPECT_EQ(entries, 1u);
}

TEST_F(FileLayer, ExistsMatchesOpenability) {
  std::string p = file("e.bin", 1);
  EXPECT_EQ(fileExists(p.c_str()), 1);
  EXPECT_EQ(fileExists((dir + "/nothing").c_str()), 0);
  EXPECT_EQ(fileExists(nullptr), 0);
}

// [SECTION] Directories

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(FileLayer, CreateDirectoryMakesANestedChain) {
  // None of the three folders exists yet, and they are separated by backslashes, so the call has
  // to translate the path and create each level.
  const std::u16string path = wide(dir + "\\save\\deep\\chain");
  EXPECT_EQ(fileCreateDirectory(path.c_str()), FILE_OK);
  EXPECT_TRUE(fs::is_directory(dir + "/save/deep/chain"));
  EXPECT_EQ(g_messages.count, 0);
}

TEST_F(FileLayer, CreateDirectoryReturnsAtOnceForAnExistingOne) {
  EXPECT_EQ(fileCreateDirectory(wide(dir).c_str()), FILE_OK);
  // An empty list shows that the retry loop was not entered.
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(FileLayer, CreateDirectoryUnderAFileFailsWithOneMessage) {
  // Runs as root in CI, where permission bits do not stop mkdir: a file as parent does.
  file("blocker", 1);
  std::u16string path = wide(dir + "/blocker/sub");
  path += u'\u0416'; // narrowed to '_' in the caption
  EXPECT_EQ(fileCreateDirectory(path.c_str()), FILE_ERR_MKDIR);
  EXPECT_EQ(g_messages.count, 1);
  EXPECT_EQ(g_messages.caption, dir + "/blocker/sub_");
  // A folder cannot be made below a regular file; mkdir fails with ENOTDIR, which is 20 on Linux.
  EXPECT_NE(g_messages.text.find("File operation failed with error 20:"), std::string::npos) << g_messages.text;
  // The failure is permanent, so the retries run to their end: eleven recorded waits, the first of
  // 500 ms and the last of 250 ms. The waits between them are not checked.
  ASSERT_EQ(g_sleeps.size(), 11u);
  EXPECT_EQ(g_sleeps[0], 500u);
  EXPECT_EQ(g_sleeps[10], 250u);
}

TEST_F(FileLayer, ReportLastErrorShowsNothingWithoutAnError) {
  // The last error outlives the call that set it, so it is cleared here to keep earlier failures
  // out of the first check.
  platformSetLastError(0);
  EXPECT_EQ(fileReportLastError("Error"), 0u);
  EXPECT_EQ(g_messages.count, 0);
  platformSetLastError(ENOENT);
  EXPECT_EQ(fileReportLastError("Error"), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(g_messages.count, 1);
  EXPECT_EQ(g_messages.caption, "Error");
}

} // namespace
