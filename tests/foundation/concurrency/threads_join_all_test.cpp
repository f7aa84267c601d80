// threadsJoinAll: every task thread, running or detached, is stopped and joined, and the
// lists and the lock stay for threads started afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/concurrency/task_thread_internal.h"
#include "foundation/memory/heap.h"

namespace {

// Counts task threads that return after a stop request, and compares that with the list lengths
// before and after joining everything. Since the threads have no other way out, the count shows
// that the request reached each of them.
std::atomic<int32_t> gStopped{0};

void untilStopped(ThreadState* state, void*) {
  while (!state->stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  gStopped.fetch_add(1);
}

class ThreadsJoinAll : public testing::Test {
protected:
  // The heap comes up before the thread lists and goes down after them.
  void SetUp() override {
    ASSERT_EQ(memStartUp(16u << 20, 1u << 20), 1);
    ASSERT_EQ(threadsInit(), 1);
    gStopped.store(0);
  }
  void TearDown() override {
    threadsShutdown();
    memShutDown();
  }
  static int32_t listed() {
    // One hold covers both counts, so an entry moving between the lists cannot be counted twice or
    // missed.
    ClLockScope hold(threadLock());
    return threadRunningList()->count + threadFinishedList()->count;
  }
};

TEST_F(ThreadsJoinAll, StopsRunningAndDetachedThreadsAndKeepsTheLists) {
  ThreadHandle handles[4];
  for (int i = 0; i < 4; ++i) {
    handles[i] = ThreadHandle{nullptr, untilStopped, nullptr};
    ASSERT_EQ(threadStart(&handles[i]), 1);
  }
  // Two handles stay in the running list and two move to the finished list, so both kinds are
  // joined in one call.
  ASSERT_EQ(threadDetach(&handles[1]), 1);
  ASSERT_EQ(threadDetach(&handles[3]), 1);
  ASSERT_EQ(listed(), 4);

  threadsJoinAll();
  EXPECT_EQ(gStopped.load(), 4) << "each thread saw its stop request and returned";
  EXPECT_EQ(listed(), 0);
  EXPECT_NE(threadLock(), nullptr) << "the lock stays";

  ThreadHandle later{nullptr, untilStopped, nullptr};
  ASSERT_EQ(threadStart(&later), 1) << "and new threads can be started";
  EXPECT_EQ(listed(), 1);
  threadsJoinAll();
  // Four from the first round plus the later thread.
  EXPECT_EQ(gStopped.load(), 5);
}

TEST_F(ThreadsJoinAll, NothingToJoinIsFine) {
  threadsJoinAll();
  EXPECT_EQ(listed(), 0);
}

} // namespace
