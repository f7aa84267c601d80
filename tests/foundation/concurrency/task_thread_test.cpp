// Task threads: start, join, detach and reap, shut-down.
// Cases still wanted: a list that cannot grow while starting (needs a refusing heap).
#include "foundation/concurrency/task_thread.h"
#include "foundation/concurrency/task_thread_internal.h"
#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/lock.h"
#include "foundation/files/file.h"
#include "platform/fatal.h"
#include "platform/io.h"
#include "platform/thread_internal.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/assert_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// Runs real threads that poll a stop flag and follows their handles from the running list, through
// detaching to the finished list, until they are joined, reaped or shut down. A probe outlives its
// thread and records whether it left because it was released or because it was asked to stop,
// which shows which operations send a stop request. Separate tests cover the handle list on its
// own and the start-up of three subsystems when no lock is left to take.
struct Probe {
  std::atomic<int> release{0};  // the test lets the thread return
  std::atomic<int> sawStop{0};  // the thread returned because stop was requested
  std::atomic<int> started{0};
};

// Polls its stop flag (and the test's release) as a well-behaved task thread does.
void pollingThread(ThreadState* state, void* arg) {
  auto* p = static_cast<Probe*>(arg);
  p->started.store(1);
  while (!p->release.load()) {
    // Only this exit sets sawStop; leaving through release keeps it at 0.
    if (state->stopRequested.load()) {
      p->sawStop.store(1);
      return;
    }
    platformSleepEx(1, false);
  }
}

// Starts and stops the thread lists and their lock around each test. One test shuts down itself,
// so TearDown's shut-down must cope with having nothing left to do.
class TaskThreads : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(threadsInit(), 1); }
  void TearDown() override {
    threadsShutdown();
    platformThreadFailNextStarts(0);
  }
  static int32_t count(ThreadList* list) {
    // Reads the count under the lock that guards the lists.
    ClLockScope hold(threadLock());
    return list->count;
  }
};

TEST_F(TaskThreads, JoiningTheFirstOfTwoLeavesExactlyTheSecond) {
  Probe a, b;
  // The state starts null and is filled in by threadStart; function and argument come from the
  // caller.
  ThreadHandle ha{nullptr, pollingThread, &a}, hb{nullptr, pollingThread, &b};
  ASSERT_EQ(threadStart(&ha), 1);
  ASSERT_EQ(threadStart(&hb), 1);
  ASSERT_EQ(count(threadRunningList()), 2);
  // Nobody sets release, so the join returns only because it requests the stop itself.
  EXPECT_EQ(threadJoin(&ha), 1);
  EXPECT_EQ(a.sawStop.load(), 1);
  EXPECT_EQ(ha.state, nullptr);
  ASSERT_EQ(count(threadRunningList()), 1);
  EXPECT_EQ(threadListContains(threadRunningList(), &hb), 1);
  // With a single entry left, both end pointers must name it.
  EXPECT_EQ(threadRunningList()->first, threadRunningList()->last);
  // The caller's copy still names the thread after the list changed.
  EXPECT_EQ(threadJoin(&hb), 1);
  EXPECT_EQ(threadRunningList()->first, nullptr);
}

TEST_F(TaskThreads, JoinRefusesNullAndAnAlreadyJoinedHandle) {
  EXPECT_EQ(threadJoin(nullptr), 0);
  Probe p;
  ThreadHandle h{nullptr, pollingThread, &p};
  ASSERT_EQ(threadStart(&h), 1);
  // Taken before the join, which clears the state in h only. The copy still carries the old state
  // pointer and must be refused.
  ThreadHandle copy = h;
  EXPECT_EQ(threadJoin(&h), 1);
  EXPECT_EQ(threadJoin(&copy), 0); // no second free of the same state
}

TEST_F(TaskThreads, ADetachedThreadIsReapedOnlyAfterItReturned) {
  Probe p;
  ThreadHandle h{nullptr, pollingThread, &p};
  ASSERT_EQ(threadStart(&h), 1);
  // Detaching moves the entry to the finished list at once, even though the thread is still
  // running.
  ASSERT_EQ(threadDetach(&h), 1);
  EXPECT_EQ(count(threadRunningList()), 0);
  ASSERT_EQ(count(threadFinishedList()), 1);
  threadsReap(); // still running: kept
  EXPECT_EQ(count(threadFinishedList()), 1);
  EXPECT_EQ(threadDetach(&h), 0); // no longer in the running list

  // Read before the reap, and not used after it. The loop below waits for finished, without which
  // the reap could come too early and keep the entry.
  ThreadState* state = h.state;
  p.release.store(1);
  while (!state->finished.load()) platformSleepEx(1, false);
  threadsReap();
  EXPECT_EQ(count(threadFinishedList()), 0);
  EXPECT_EQ(threadFinishedList()->last, nullptr);
  // The thread left through release, so neither detaching nor reaping asked it to stop.
  EXPECT_EQ(p.sawStop.load(), 0);
}

TEST_F(TaskThreads, AThreadThatCannotStartIsReportedAndNotKept) {
  // Before: the failure was silent and the state stayed in the running list for ever.
  Probe p;
  ThreadHandle h{nullptr, pollingThread, &p};
  // Makes just the next start fail.
  platformThreadFailNextStarts(1);
  EXPECT_EQ(threadStart(&h), 0);
  EXPECT_EQ(h.state, nullptr);
  EXPECT_EQ(count(threadRunningList()), 0);
  // Opened after the failed start, so the count covers only the two bad calls that follow.
  testsupport::ScopedAssertCounter asserts;
  ThreadHandle noFn{nullptr, nullptr, &p};
  EXPECT_EQ(threadStart(&noFn), 0);
  EXPECT_EQ(threadStart(nullptr), 0);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(2)) << "a task without a function or handle is a caller's mistake";
  EXPECT_EQ(count(threadRunningList()), 0);
}

// Neither probe is released, so both threads can end only through a stop request. One is in the
// running list and one in the finished list, which shows that the shut-down serves both.
TEST_F(TaskThreads, ShutdownStopsThreadsThatPollTheirStopFlag) {
  Probe running, detached;
  ThreadHandle hr{nullptr, pollingThread, &running}, hd{nullptr, pollingThread, &detached};
  ASSERT_EQ(threadStart(&hr), 1);
  ASSERT_EQ(threadStart(&hd), 1);
  ASSERT_EQ(threadDetach(&hd), 1);
  threadsShutdown();
  EXPECT_EQ(running.sawStop.load(), 1);
  EXPECT_EQ(detached.sawStop.load(), 1);
  EXPECT_EQ(threadRunningList()->data, nullptr);
  EXPECT_EQ(threadFinishedList()->data, nullptr);
  EXPECT_EQ(threadLock(), nullptr);
}

// Works on a local list without threadsInit. The addresses of the tags tell the entries apart,
// since they share the same null state and function.
TEST(ThreadListOps, PushContainsRemoveKeepEnds) {
  ThreadList list;
  ASSERT_EQ(threadListInit(&list), 1);
  EXPECT_EQ(list.first, nullptr);
  int tag[20];
  for (int i = 0; i < 20; ++i) {
    ThreadHandle h{nullptr, nullptr, &tag[i]};
    ASSERT_EQ(threadListPush(&list, &h), 1); // grows past the first 8
  }
  ThreadHandle seventh{nullptr, nullptr, &tag[7]};
  ThreadHandle other{nullptr, pollingThread, &tag[7]}; // differs in fn only
  EXPECT_EQ(threadListContains(&list, &seventh), 1);
  EXPECT_EQ(threadListContains(&list, &other), 0);
  // Later entries move down and keep their order: tag 8 takes index 7 and tag 19 stays last.
  threadListRemoveAt(&list, 7);
  EXPECT_EQ(threadListContains(&list, &seventh), 0);
  EXPECT_EQ(list.data[7].arg, &tag[8]);
  EXPECT_EQ(list.last->arg, &tag[19]);
  while (list.count) threadListRemoveAt(&list, 0);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  {
    testsupport::ScopedAssertCounter asserts;
    threadListRemoveAt(&list, 0); // out of range: ignored
    EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  }
  EXPECT_EQ(list.count, 0);
  threadListFree(&list);
}

// [SECTION] Engine locks

int g_fatalMessages = 0;
// Counts the report and returns, so the test can go on to check what the init call gave back.
void countFatal(const char*, const char*) { ++g_fatalMessages; }

// One subsystem that needs a lock at start-up; undo is called only if init succeeds against
// expectation.
struct EngineLockCase {
  const char* name;
  std::function<int32_t()> init;
  std::function<void()> undo;
};

class EngineLockExhausted : public ::testing::TestWithParam<EngineLockCase> {};

TEST_P(EngineLockExhausted, MissingLockIsFatalNotUnlocked) {
  // Before: a failed lockCreate left the lock null, which silently meant "no locking".
  std::vector<PlatformMutex*> held;
  // Takes every free lock and stops at the first refusal. The pointer is reset on each round so
  // that each lock lands in a fresh variable.
  for (PlatformMutex* m = nullptr; lockCreate(&m); m = nullptr) held.push_back(m);
  ASSERT_FALSE(held.empty());
  g_fatalMessages = 0;
  PlatformFatalHook previous = platformSetFatalHook(countFatal);
  const int32_t result = GetParam().init();
  // The hook and the held locks are restored before the checks, so a failing row does not spoil
  // the next.
  platformSetFatalHook(previous);
  // Taken by reference because lockRelease clears the pointer it is given.
  for (PlatformMutex*& m : held) lockRelease(&m);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_fatalMessages, 1);
  if (result) GetParam().undo();
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineLockExhausted,
                         ::testing::Values(EngineLockCase{"jobLock", jobSystemInit, jobSystemShutdown},
                                           EngineLockCase{"threadLock", threadsInit, threadsShutdown},
                                           EngineLockCase{"fileLock", fileLockCreate, fileLockRelease}),
                         [](const ::testing::TestParamInfo<EngineLockCase>& i) { return std::string(i.param.name); });

} // namespace
