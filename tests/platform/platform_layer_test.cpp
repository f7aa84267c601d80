// Platform layer: virtual memory, recursive mutexes, the monotonic clock and the fatal
// message hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/mutex.h"
#include "platform/virtual_memory.h"

namespace {

// Exercises memory blocks, mutexes, the clock and the fatal hook through their public calls. The
// mutex tests use real threads and join them before reading results, so the plain variables they
// share need no further care. The fatal hook is state of the whole process: one test swaps in
// recordFatal, which passes what it got through two globals, and puts the former hook back, while
// the last one leaves the default in place.
TEST(PlatformVirtualMemory, BlockIsZeroedWritableAndReleasable) {
  constexpr size_t kBytes = 3 * 4096 + 100; // not a page multiple
  auto* block = static_cast<unsigned char*>(platformVirtualAlloc(kBytes));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < kBytes; i += 511) EXPECT_EQ(block[i], 0u) << "offset " << i;
  // Steps of 511 end at offset 12264, so the last byte, 12387, needs its own check.
  EXPECT_EQ(block[kBytes - 1], 0u);
  std::memset(block, 0xA5, kBytes);
  EXPECT_EQ(block[kBytes - 1], 0xA5u);
  platformVirtualFree(block, kBytes);
}

TEST(PlatformVirtualMemory, ZeroSizeAndNullAreRefusedQuietly) {
  EXPECT_EQ(platformVirtualAlloc(0), nullptr);
  platformVirtualFree(nullptr, 4096); // must not crash
}

TEST(PlatformVirtualMemory, ImpossibleSizeReturnsNull) {
  // With 64 bits this is 2^64 - 4096, already a multiple of 4096, so rounding up to such pages
  // cannot wrap it to a small size.
  EXPECT_EQ(platformVirtualAlloc(~size_t(0) - 4095), nullptr);
}

TEST(PlatformMutex, IsRecursiveAndExcludesOtherThreads) {
  PlatformMutex mutex;
  ASSERT_EQ(platformMutexInit(&mutex), 1);
  platformMutexEnter(&mutex);
  platformMutexEnter(&mutex); // re-entry by the holder must not deadlock
  // A successful try counts as a third enter, which is why three leaves follow.
  EXPECT_EQ(platformMutexTryEnter(&mutex), 1);
  int otherGot = -1;
  std::thread([&] { otherGot = platformMutexTryEnter(&mutex); }).join();
  EXPECT_EQ(otherGot, 0) << "another thread entered a held mutex";
  platformMutexLeave(&mutex);
  platformMutexLeave(&mutex);
  platformMutexLeave(&mutex);
  std::thread([&] {
    otherGot = platformMutexTryEnter(&mutex);
    // The thread that entered must be the one to leave, and the mutex must be free before it is
    // destroyed.
    if (otherGot) platformMutexLeave(&mutex);
  }).join();
  EXPECT_EQ(otherGot, 1) << "the mutex stayed held after as many leaves as enters";
  platformMutexDestroy(&mutex);
}

TEST(PlatformMutex, SerialisesIncrements) {
  PlatformMutex mutex;
  ASSERT_EQ(platformMutexInit(&mutex), 1);
  // Deliberately not atomic: without the mutex, increments from the four threads could be lost and
  // the total fall short of 80000.
  int64_t counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        platformMutexEnter(&mutex);
        ++counter;
        platformMutexLeave(&mutex);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4 * 20000);
  platformMutexDestroy(&mutex);
}

TEST(PlatformClock, NeverGoesBackwards) {
  uint64_t previous = platformMilliseconds();
  for (int i = 0; i < 10000; ++i) {
    const uint64_t now = platformMilliseconds();
    // Many readings fall in the same millisecond, so equal values must pass.
    ASSERT_GE(now, previous);
    previous = now;
  }
}

std::string g_seenText, g_seenCaption;
// Copies both texts, so they need not outlive the call. A std::string cannot be assigned from
// null, so the hook relies on getting "" instead.
void recordFatal(const char* text, const char* caption) {
  g_seenText = text;
  g_seenCaption = caption;
}

TEST(PlatformFatal, HookReceivesMessageAndCanBeRestored) {
  const PlatformFatalHook previous = platformSetFatalHook(recordFatal);
  platformFatalMessage("Error allocating Windows memory!", "Out of Memory");
  EXPECT_EQ(g_seenText, "Error allocating Windows memory!");
  EXPECT_EQ(g_seenCaption, "Out of Memory");
  platformFatalMessage(nullptr, nullptr); // null texts arrive as ""
  EXPECT_EQ(g_seenText, "");
  EXPECT_EQ(g_seenCaption, "");
  // Setting a hook returns the one it replaces, so this line both restores the old hook and shows
  // that recordFatal was installed.
  EXPECT_EQ(platformSetFatalHook(previous), recordFatal);
}

TEST(PlatformFatal, DefaultHookWritesToStderr) {
  // Null selects the default hook, which prints the caption before the text.
  platformSetFatalHook(nullptr);
  testing::internal::CaptureStderr();
  platformFatalMessage("text", "caption");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: text\n");
}

} // namespace
