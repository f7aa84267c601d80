// Threads, binary semaphores, processor count and the alertable sleep's alert path.
// Cases still wanted: a thread start refused by the system for lack of resources.
#include "platform/io.h"
#include "platform/thread.h"
#include "platform/thread_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

namespace {

TEST(PlatformSemaphore, PostsDoNotAccumulate) {
  // An auto-reset event: two posts before a wait leave one post, not two.
  PlatformSemaphore* sem = platformSemaphoreCreate();
  ASSERT_NE(sem, nullptr);
  platformSemaphorePost(sem);
  platformSemaphorePost(sem);
  EXPECT_EQ(platformSemaphoreWaitMs(sem, 0), 1);
  EXPECT_EQ(platformSemaphoreWaitMs(sem, 0), 0);
  platformSemaphoreDestroy(sem);
}

struct PingPong {
  PlatformSemaphore* toWorker;
  PlatformSemaphore* toMain;
  std::atomic<int> rounds{0};
};

void pingPongWorker(void* arg) {
  auto* p = static_cast<PingPong*>(arg);
  for (int i = 0; i < 100; ++i) {
    platformSemaphoreWait(p->toWorker);
    p->rounds.fetch_add(1);
    platformSemaphorePost(p->toMain);
  }
}

TEST(PlatformSemaphore, HandsOffBetweenThreads) {
  PingPong p{platformSemaphoreCreate(), platformSemaphoreCreate()};
  PlatformThread* t = platformThreadStart(pingPongWorker, &p);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 100; ++i) {
    platformSemaphorePost(p.toWorker);
    platformSemaphoreWait(p.toMain);
    EXPECT_EQ(p.rounds.load(), i + 1);
  }
  platformThreadJoin(t);
  platformSemaphoreDestroy(p.toWorker);
  platformSemaphoreDestroy(p.toMain);
}

void recordId(void* arg) { *static_cast<uint64_t*>(arg) = platformThreadCurrentId(); }

TEST(PlatformThread, RunsOnItsOwnThreadWithADistinctId) {
  uint64_t seen = 0;
  PlatformThread* t = platformThreadStart(recordId, &seen);
  ASSERT_NE(t, nullptr);
  platformThreadJoin(t);
  EXPECT_NE(seen, 0u);
  EXPECT_NE(seen, platformThreadCurrentId());
  EXPECT_EQ(platformThreadCurrentId(), platformThreadCurrentId());
}

TEST(PlatformThread, InjectedStartFailureRunsNothing) {
  uint64_t seen = 0;
  platformThreadFailNextStarts(1);
  EXPECT_EQ(platformThreadStart(recordId, &seen), nullptr);
  PlatformThread* t = platformThreadStart(recordId, &seen);
  ASSERT_NE(t, nullptr);
  platformThreadJoin(t);
  EXPECT_NE(seen, 0u);
  platformThreadJoin(nullptr); // ignored
}

TEST(PlatformProcessors, CountsMatchTheSystem) {
  int32_t logical = -1, cores = -1;
  ASSERT_EQ(cpuCountProcessors(&logical, &cores), 0);
  EXPECT_EQ(logical, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, logical);
}

struct Sleeper {
  std::atomic<uint64_t> id{0};
  std::atomic<uint32_t> result{0};
};

void sleepUntilAlerted(void* arg) {
  auto* s = static_cast<Sleeper*>(arg);
  platformIoAttachThread(); // before the id is published, so the alert cannot be lost
  s->id.store(platformThreadCurrentId());
  s->result.store(platformSleepEx(PLATFORM_INFINITE, true));
}

TEST(PlatformSleep, AlertEndsAnEndlessAlertableSleep) {
  // The alert is kept until a sleep takes it, so it may land before or during the sleep.
  Sleeper s;
  PlatformThread* t = platformThreadStart(sleepUntilAlerted, &s);
  ASSERT_NE(t, nullptr);
  while (s.id.load() == 0) platformSleepEx(1, false);
  platformAlertThread(s.id.load());
  platformThreadJoin(t);
  EXPECT_EQ(s.result.load(), PLATFORM_WAIT_ALERTED);
}

TEST(PlatformSleep, NothingQueuedTimesOut) {
  EXPECT_EQ(platformSleepEx(0, true), PLATFORM_WAIT_TIMEOUT);
  EXPECT_EQ(platformSleepEx(0, false), PLATFORM_WAIT_TIMEOUT);
}

} // namespace
