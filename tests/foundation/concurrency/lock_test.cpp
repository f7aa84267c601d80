// Lock pool: a fixed pool of 64000 recursive locks handed out by pointer. This binary
// keeps memory down so that every record of the pool is the test's to take.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/concurrency/lock_internal.h"
#include "tests/support/assert_counter.h"

namespace {

// Exercises the pool from one caller's view up to its limits: null handling, recursion, refused
// releases, exhaustion, restart and use from six threads. The tests share one process-wide pool,
// so each gives back what it took or shuts the pool down. The last test depends on that, since it
// expects a use count of exactly zero.
TEST(LockPool, NullLockMeansNoLocking) {
  lockEnter(nullptr);
  lockLeave(nullptr);
  // Covers the destructor as well, which runs with the same null lock when the test ends.
  ClLockScope scope(nullptr);
  PlatformMutex* none = nullptr;
  EXPECT_EQ(lockRelease(&none), 0);
  EXPECT_EQ(lockRelease(nullptr), 0);
  EXPECT_EQ(lockCreate(nullptr), 0);
}

TEST(LockPool, CreatedLockIsRecursiveAndExcludesOthers) {
  PlatformMutex* lock = nullptr;
  ASSERT_EQ(lockCreate(&lock), 1);
  ASSERT_NE(lock, nullptr);
  {
    ClLockScope outer(lock);
    ClLockScope inner(lock);
    int other = -1;
    // The attempt needs another thread, because the owner of a recursive lock would simply enter
    // again. Starting from -1 tells a refusal, 0, from an attempt that never ran.
    std::thread([&] { other = platformMutexTryEnter(lock); }).join();
    EXPECT_EQ(other, 0);
  }
  EXPECT_EQ(lockRelease(&lock), 1);
  EXPECT_EQ(lock, nullptr) << "the owner's pointer is cleared";
}

TEST(LockPool, ReleaseRefusesPointersThatAreNotLocksInUse) {
  PlatformMutex* a = nullptr;
  ASSERT_EQ(lockCreate(&a), 1);
  const int32_t used = lockPoolUsed();
  // Kept because the release clears a; the copy still holds the old address for the second
  // attempt.
  PlatformMutex* copy = a;
  EXPECT_EQ(lockRelease(&a), 1);
  testsupport::ScopedAssertCounter asserts;
  EXPECT_EQ(lockRelease(&copy), 0) << "double release";
  EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  // A mutex on the stack, which the pool never handed out.
  PlatformMutex foreign;
  PlatformMutex* foreignPointer = &foreign;
  EXPECT_EQ(lockRelease(&foreignPointer), 0);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(2));
  EXPECT_EQ(foreignPointer, &foreign) << "a refused release leaves the pointer";
  // Only the one valid release lowered the count; the two refused ones left it alone.
  EXPECT_EQ(lockPoolUsed(), used - 1);
}

TEST(LockPool, HandsOutExactlySixtyFourThousand) {
  const int32_t already = lockPoolUsed();
  // Sized to what is still free, so locks taken earlier in the process do not upset the count.
  std::vector<PlatformMutex*> locks(LOCK_POOL_CAPACITY - already, nullptr);
  for (size_t i = 0; i < locks.size(); ++i) ASSERT_EQ(lockCreate(&locks[i]), 1) << "lock " << i;
  EXPECT_EQ(lockPoolUsed(), LOCK_POOL_CAPACITY);
  PlatformMutex* extra = nullptr;
  EXPECT_EQ(lockCreate(&extra), 0);
  EXPECT_EQ(extra, nullptr) << "a full pool leaves the pointer untouched";
  // Released records are handed out again.
  PlatformMutex* released = locks[123];
  ASSERT_EQ(lockRelease(&locks[123]), 1);
  ASSERT_EQ(lockCreate(&locks[123]), 1);
  EXPECT_EQ(locks[123], released) << "the most recently released record comes back first";
  for (auto& l : locks) ASSERT_EQ(lockRelease(&l), 1);
  EXPECT_EQ(lockPoolUsed(), already);
}

// Neither a nor b is released first, and both pointers are dead after the shut-down. The next
// lockCreate then works without a separate start call.
TEST(LockPool, ShutdownDestroysWhatIsLeftAndCanStartAgain) {
  PlatformMutex* a = nullptr;
  PlatformMutex* b = nullptr;
  ASSERT_EQ(lockCreate(&a), 1);
  ASSERT_EQ(lockCreate(&b), 1);
  lockPoolShutdown();
  EXPECT_EQ(lockPoolUsed(), 0);
  PlatformMutex* c = nullptr;
  EXPECT_EQ(lockCreate(&c), 1);
  EXPECT_EQ(lockRelease(&c), 1);
}

// The pool records' invariant holds after interleaved takes and releases.
TEST(LockPool, InvariantHoldsUnderThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([] {
      std::vector<PlatformMutex*> mine;
      for (int i = 0; i < 3000; ++i) {
        PlatformMutex* l = nullptr;
        if (lockCreate(&l)) mine.push_back(l);
        // Every third round gives one lock back from the middle, so takes and releases interleave
        // out of order. Each thread ends its loop holding about 2000 locks, roughly 12000 in all,
        // well below the capacity.
        if (i % 3 == 2) {
          lockRelease(&mine[mine.size() / 2]);
          // The release cleared the pointer but not the vector's size, so the same index is
          // computed again and the null entry is removed.
          mine.erase(mine.begin() + static_cast<long>(mine.size() / 2));
        }
      }
      for (auto& l : mine) lockRelease(&l);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(lockPoolUsed(), 0);
}

} // namespace
