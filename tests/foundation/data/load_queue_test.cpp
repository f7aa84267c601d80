// Load queue: requests advanced state by state with completions only in alertable
// sleeps, coded entries decoded, failures by stage, and freeing during a read in
// flight; the engine state block.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency/lock.h"
#include "foundation/data/engine_state.h"
#include "foundation/time/timers.h"
#include "foundation/data/load_queue.h"
#include "platform/io.h"
#include "tests/foundation/archive/archive_fixture.h"

namespace {

using archivetest::ArchiveTest;
using archivetest::bytesOf;
using archivetest::item;

// Drives the load queue by hand and watches it through request states, callback records and pool
// counters. Each test passes a Calls as the user pointer; onDone and onFail write into it, so
// results can be read after the request is gone. The LoadQueue fixture adds the inline I/O
// executor and the queue's shut-down to the archive fixture, and runToDone walks one request
// through its states. Other tests step the queue themselves, to reach a failure, to free a request
// early or to run two in turn. The last test fills the engine state block with borrowed records
// and checks that shut-down returns them.
struct Calls {
  int done = 0;
  int fail = 0;
  int failStage = 0;
  int error = 0;
  std::vector<uint8_t> contents;
};

void onDone(LoadRequest* r, void* user) {
  Calls* c = static_cast<Calls*>(user);
  // Counts the call rather than setting a flag, so a second call shows up as 2. The bytes are
  // copied out, which frees the later comparison from the life of the request's buffer.
  ++c->done;
  const uint8_t* p = static_cast<const uint8_t*>(r->data);
  c->contents.assign(p, p + r->size);
}

void onFail(LoadRequest*, void* user, int32_t stage, int32_t error) {
  Calls* c = static_cast<Calls*>(user);
  ++c->fail;
  c->failStage = stage;
  c->error = error;
}

// Runs the completions queued for this thread until the queue's signal is raised.
void sleepUntilSignal() {
  // The signal is looked at before each sleep, so one that is already raised costs no wait. The
  // cap on rounds turns a completion that never comes into a test failure instead of a hang.
  for (int i = 0; i < 100000 && !loadQueueSignal().raised; ++i) platformSleepEx(1, true);
  // A fatal assertion leaves only this helper; runToDone carries on to its own state checks.
  ASSERT_TRUE(loadQueueSignal().raised);
}

class LoadQueue : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // Set before each test, which also undoes the switch to the I/O thread made by
    // FreeingDuringAReadWaitsForIt; TearDown does not restore it.
    platformIoSetExecutor(PLATFORM_IO_INLINE);
  }
  void TearDown() override {
    // The queue goes down first, while the archive fixture and the pread hook are still in place.
    // RequestsRunOneAfterAnother leaves its two finished requests in the queue, so this is the
    // clean-up they get.
    loadQueueShutdown();
    platformIoSetPread(nullptr);
    ArchiveTest::TearDown();
  }

  // Drives r from state 0 to its done call, checking each step's state.
  void runToDone(LoadRequest* r, Calls* calls) {
    // The walk is NEW, OPENED, READING, READ_DONE, FINISHED, with one step per change once the
    // read has landed. The state checks are fatal because later steps make sense only from the
    // expected state.
    ASSERT_EQ(r->state, LOAD_STATE_NEW);
    loadQueueStep();
    ASSERT_EQ(r->state, LOAD_STATE_OPENED);
    EXPECT_EQ(loadQueueCurrent(), r);
    loadQueueStep();
    ASSERT_EQ(r->state, LOAD_STATE_READING);
    // The signal may be up already when the request enters READING; then there is nothing to wait
    // for and the sleep is skipped.
    if (!loadQueueSignal().raised) {
      // The read lands only in an alertable sleep: steps alone change nothing.
      loadQueueStep();
      loadQueueStep();
      ASSERT_EQ(r->state, LOAD_STATE_READING);
      sleepUntilSignal();
    }
    loadQueueStep();
    ASSERT_EQ(r->state, LOAD_STATE_READ_DONE);
    loadQueueStep();
    ASSERT_EQ(r->state, LOAD_STATE_FINISHED);
    // Reaching FINISHED and calling done are two separate steps, so the count is still 0 here and
    // becomes 1 after the next step.
    EXPECT_EQ(calls->done, 0);
    loadQueueStep();
    EXPECT_EQ(calls->done, 1);
    loadQueueStep();
    loadQueueSweep(); // finished requests are the owner's
    EXPECT_EQ(calls->done, 1);
    EXPECT_EQ(calls->fail, 0);
    // A finished request is no longer current but still counts as queued, until its owner calls
    // loadRequestWaitAndFree.
    EXPECT_EQ(loadQueueCurrent(), nullptr);
    EXPECT_EQ(loadQueueCount(), 1);
    EXPECT_EQ(fileRecordsUsed(), 0) << "the file stays open after the read";
  }
};

TEST_F(LoadQueue, LooseFileAdvancesStateByState) {
  const std::vector<uint8_t> contents = bytesOf(FILE_PIECE_BYTES + 4321, 7); // two pieces
  archivetest::writeFile(folder + "loose.bin", contents);
  Calls calls;
  // The 1 after the heap asks for a loose file by path; the archive tests pass 0 there.
  LoadRequest* r = loadQueueAdd((folder + "loose.bin").c_str(), HEAP_SYSTEM_SLOW, 1, onDone, onFail, &calls);
  ASSERT_NE(r, nullptr);
  runToDone(r, &calls);
  EXPECT_EQ(calls.contents, contents);
  EXPECT_EQ(loadRequestWaitAndFree(r), 1);
  EXPECT_EQ(loadQueueCount(), 0);
}

// One way of storing an entry: preload goes to mount, compress and encrypt go to the packed item.
struct EntryCase {
  const char* name;
  bool preload;
  bool compress;
  bool encrypt;
};

class LoadQueueEntry : public LoadQueue, public testing::WithParamInterface<EntryCase> {};

TEST_P(LoadQueueEntry, ArchiveEntryArrivesDecoded) {
  const EntryCase& c = GetParam();
  const std::vector<uint8_t> contents = archivetest::textOf(FILE_PIECE_BYTES + 77, "queued entry bytes ");
  pack({item("Data\\Entry.bin", contents, c.compress, c.encrypt), item("Data\\Other.bin", bytesOf(40, 1), false, false)});
  ASSERT_EQ(mount(c.preload), 1);
  Calls calls;
  LoadRequest* r = loadQueueAdd(".\\Data\\Entry.bin", HEAP_SYSTEM_SLOW, 0, onDone, onFail, &calls);
  ASSERT_NE(r, nullptr);
  runToDone(r, &calls);
  EXPECT_EQ(calls.contents, contents) << "the request must hold the contents, never the stored bytes";
  EXPECT_EQ(loadRequestWaitAndFree(r), 1);
  // The entry opened for the request has to be given back by the time the request is freed.
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

// Six of the eight combinations: an entry that is only compressed or only encrypted is tried from
// the data file but not preloaded.
INSTANTIATE_TEST_SUITE_P(Entries, LoadQueueEntry,
                         testing::Values(EntryCase{"PlainFromFile", false, false, false},
                                         EntryCase{"PlainPreloaded", true, false, false},
                                         EntryCase{"CompressedFromFile", false, true, false},
                                         EntryCase{"EncryptedFromFile", false, false, true},
                                         EntryCase{"BothFromFile", false, true, true},
                                         EntryCase{"BothPreloaded", true, true, true}),
                         [](const testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

TEST_F(LoadQueue, ArchiveRequestFallsBackToALooseFile) {
  pack({item("Data\\Other.bin", bytesOf(40, 1), false, false)});
  ASSERT_EQ(mount(false), 1);
  const std::vector<uint8_t> contents = bytesOf(3000, 6);
  archivetest::writeFile(folder + "beside.bin", contents);
  Calls calls;
  // A relative name: the loose-file fallback opens nothing outside the base folder.
  testsupport::ScopedWorkingFolder inside(dir);
  // The relative name below resolves against the working folder, so going on without the change
  // would test a different path.
  ASSERT_TRUE(inside.ok());
  // The 0 sends the request to the archive first. The mounted archive holds only Other.bin, so
  // beside.bin can come only from the folder.
  LoadRequest* r = loadQueueAdd(".\\beside.bin", HEAP_SYSTEM_SLOW, 0, onDone, onFail, &calls);
  ASSERT_NE(r, nullptr);
  runToDone(r, &calls);
  EXPECT_EQ(calls.contents, contents);
  EXPECT_EQ(loadRequestWaitAndFree(r), 1);
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

TEST_F(LoadQueue, MissingFileFailsAtOpenWithCode1) {
  pack({item("Data\\Other.bin", bytesOf(40, 1), false, false)});
  ASSERT_EQ(mount(true), 1);
  for (int loose : {1, 0}) {
    SCOPED_TRACE(loose ? "loose" : "archive");
    // A fresh record for each pass, so the loose pass's failure cannot count towards the archive
    // pass.
    Calls calls;
    LoadRequest* r = loadQueueAdd(loose ? (folder + "none.bin").c_str() : ".\\Data\\None.bin", HEAP_SYSTEM_SLOW, loose,
                                  onDone, onFail, &calls);
    ASSERT_NE(r, nullptr);
    loadQueueStep();
    EXPECT_EQ(r->state, LOAD_STATE_FAILED);
    loadQueueStep();
    // From here on r must not be touched; the checks below read the Calls record and the queue's
    // counters instead.
    loadQueueSweep(); // frees it; fail is not called twice
    EXPECT_EQ(calls.fail, 1);
    EXPECT_EQ(calls.failStage, LOAD_FAIL_OPEN);
    EXPECT_EQ(calls.error, FILE_ERR_OPEN);
    EXPECT_EQ(calls.done, 0);
    EXPECT_EQ(loadQueueCount(), 0);
  }
}

TEST_F(LoadQueue, CorruptCodedEntryFailsAtRead) {
  std::vector<ArchiveWriterItem> items = {item("Data\\Z.bin", bytesOf(5000, 3), true, false)};
  pack(items);
  // Spoil the zlib stream in the data file.
  for (size_t i = 0; i < 64 && i < built.data.size(); ++i) built.data[i] ^= 0x5A;
  // The XOR changed only the bytes held in built.data. Saving has to come before mount, or the
  // archive that is mounted would still hold the good stream.
  save();
  ASSERT_EQ(mount(false), 1);
  Calls calls;
  LoadRequest* r = loadQueueAdd(".\\Data\\Z.bin", HEAP_SYSTEM_SLOW, 0, onDone, onFail, &calls);
  // The number of steps before the failure is left open, up to eight. The extra step after the
  // loop gives the queue its turn to make the fail call.
  for (int i = 0; i < 8 && r->state != LOAD_STATE_FAILED; ++i) loadQueueStep();
  loadQueueStep();
  EXPECT_EQ(calls.fail, 1);
  // The entry itself opens, so the stage and the code both have to name the read, unlike the
  // missing file above.
  EXPECT_EQ(calls.failStage, LOAD_FAIL_READ);
  EXPECT_EQ(calls.error, FILE_ERR_READ);
  loadQueueSweep();
  EXPECT_EQ(archiveEntriesUsed(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
}

TEST_F(LoadQueue, RequestsRunOneAfterAnother) {
  archivetest::writeFile(folder + "a.bin", bytesOf(100, 1));
  archivetest::writeFile(folder + "b.bin", bytesOf(200, 2));
  Calls a, b;
  LoadRequest* ra = loadQueueAdd((folder + "a.bin").c_str(), HEAP_SYSTEM_SLOW, 1, onDone, onFail, &a);
  LoadRequest* rb = loadQueueAdd((folder + "b.bin").c_str(), HEAP_SYSTEM_SLOW, 1, onDone, onFail, &b);
  // Each round pairs a step with an alertable sleep of zero length, because a completion needs the
  // sleep to land and the next state needs the step. The limit of 40 rounds stops the loop if a
  // request gets stuck.
  for (int i = 0; i < 40 && (a.done + b.done) < 2; ++i) {
    loadQueueStep();
    platformSleepEx(0, true);
  }
  // Different lengths and seeds make the two files unlike, so contents delivered to the wrong
  // request would show.
  EXPECT_EQ(a.contents, bytesOf(100, 1));
  EXPECT_EQ(b.contents, bytesOf(200, 2));
  EXPECT_EQ(ra->state, LOAD_STATE_FINISHED);
  EXPECT_EQ(rb->state, LOAD_STATE_FINISHED);
}

// Each piece takes a while on the I/O thread, so the bounded wait runs out mid-read.
ssize_t slowPread(int fd, void* buffer, size_t size, off_t offset) {
  // Three pieces read in turn take at least 270 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(90));
  return ::pread(fd, buffer, size, offset);
}

TEST_F(LoadQueue, FreeingDuringAReadWaitsForIt) {
  const std::vector<uint8_t> contents = bytesOf(2 * FILE_PIECE_BYTES + 10, 9); // three pieces
  archivetest::writeFile(folder + "slow.bin", contents);
  pack({item("Data\\Slow.bin", contents, false, false)});
  ASSERT_EQ(mount(false), 1);
  // Switched only after the archive is packed and mounted, so that work still runs inline and
  // without the delay.
  platformIoSetExecutor(PLATFORM_IO_THREAD);
  platformIoSetPread(slowPread);
  for (int loose : {1, 0}) {
    SCOPED_TRACE(loose ? "loose" : "archive");
    Calls calls;
    LoadRequest* r = loadQueueAdd(loose ? (folder + "slow.bin").c_str() : ".\\Data\\Slow.bin", HEAP_SYSTEM_SLOW, loose,
                                  onDone, onFail, &calls);
    // Two steps take the request from NEW through OPENED to READING. readInFlight is then 1, the
    // condition this test needs: freeing has to deal with a read that still writes into the
    // request's memory.
    loadQueueStep();
    loadQueueStep();
    ASSERT_EQ(r->state, LOAD_STATE_READING);
    ASSERT_EQ(r->readInFlight, 1);
    EXPECT_EQ(loadRequestWaitAndFree(r), 1); // the sanitizer build sees any late write
    EXPECT_EQ(loadQueueCount(), 0);
    EXPECT_EQ(loadQueueCurrent(), nullptr);
    EXPECT_EQ(fileRecordsUsed(), 0);
    EXPECT_EQ(archiveEntriesUsed(), 0);
    // A request freed by its owner before the read ends reports neither success nor failure.
    EXPECT_EQ(calls.done + calls.fail, 0);
    // Nothing of the freed request comes back in later sleeps or steps.
    platformSleepEx(0, true);
    loadQueueStep();
    EXPECT_FALSE(loadQueueSignal().raised);
  }
}

TEST_F(LoadQueue, FreeingTheCurrentNewRequestLeavesNoDanglingCurrent) {
  archivetest::writeFile(folder + "next.bin", bytesOf(10, 5));
  Calls first, second;
  // gone.bin is never written. That does not matter, because the request is freed while new,
  // before any step tries to open the file.
  LoadRequest* r = loadQueueAdd((folder + "gone.bin").c_str(), HEAP_SYSTEM_SLOW, 1, onDone, onFail, &first);
  loadQueueAdd((folder + "next.bin").c_str(), HEAP_SYSTEM_SLOW, 1, onDone, onFail, &second);
  ASSERT_EQ(loadQueuePickCurrent(), r);
  // Picking again would hand back the freed request; the queue forgets it instead.
  EXPECT_EQ(loadRequestWaitAndFree(r), 1);
  // Compares the addresses only; r has been freed and must not be read through.
  EXPECT_NE(loadQueueCurrent(), r);
  // The second request has to finish without help, which shows that the queue moved on from the
  // freed one.
  for (int i = 0; i < 10 && !second.done; ++i) {
    loadQueueStep();
    platformSleepEx(0, true);
  }
  EXPECT_EQ(second.done, 1);
  EXPECT_EQ(first.done + first.fail, 0);
}

// [SECTION] Engine state block

TEST_F(LoadQueue, EngineStateSetsAndClearsReadyAndReturnsItsRecords) {
  pack({item("Data\\E.bin", bytesOf(64, 4), false, false)});
  ASSERT_EQ(mount(true), 1);
  lockPoolEnsureInit();
  // The lock count is taken as a baseline, so locks already in use do not upset the checks; the
  // block adds exactly one.
  const int32_t locksBefore = lockPoolUsed();
  ASSERT_EQ(engineStateInit(), 1);
  EXPECT_EQ(engineStateReady(), 1);
  EXPECT_EQ(lockPoolUsed(), locksBefore + 1);
  EngineStateBlock& s = engineState();
  ASSERT_NE(s.lock, nullptr);
  // Fill every member shut-down must give back.
  timerPoolInit();
  CountdownTimer* timer = timerTake();
  ASSERT_NE(timer, nullptr);
  // All three values differ from what a returned timer holds, so the checks after shut-down can
  // tell a reset timer from an untouched one.
  timer->duration = 5.0f;
  timer->remaining = 2.0f;
  timer->clock = TIMER_CLOCK_REAL;
  s.timer = timer;
  s.buffer = heapAlloc(HEAP_SYSTEM_SLOW, 100);
  // Each 32-byte block is used as a list link from its first byte. Once appended, the blocks
  // belong to the state block, and the test does not free them itself.
  for (int i = 0; i < 3; ++i) intrusiveListAppend(&s.objects, static_cast<ListLink*>(heapAlloc(HEAP_SYSTEM_SLOW, 32)));
  uint32_t size = 0;
  ASSERT_EQ(archiveOpenEntry(".\\Data\\E.bin", &size, &s.entry), FILE_OK);
  // Queued with no callbacks and never stepped, so shut-down meets a request that is still new.
  s.request = loadQueueAdd(".\\Data\\E.bin", HEAP_SYSTEM_SLOW, 0, nullptr, nullptr, nullptr);
  engineStateShutdown();
  EXPECT_EQ(engineStateReady(), 0);
  EXPECT_EQ(lockPoolUsed(), locksBefore);
  EXPECT_EQ(s.lock, nullptr);
  // The timer is back in its pool, reset to duration 0, remaining 0 on the game clock.
  EXPECT_EQ(s.timer, nullptr);
  EXPECT_EQ(timerPool().used, 0);
  // Read through the pointer kept from timerTake, since the block's own pointer has been cleared.
  EXPECT_EQ(timer->duration, 0.0f);
  EXPECT_EQ(timer->remaining, 0.0f);
  EXPECT_EQ(timer->clock, TIMER_CLOCK_GAME);
  EXPECT_EQ(s.objects.count, 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
  EXPECT_EQ(loadQueueCount(), 0);
}

} // namespace
