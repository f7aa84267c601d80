// Heap registry: start-up layout, aliases, refusal of bad indexes, statistics and the
// allocator lock under several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency/lock.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap_internal.h"
#include "tests/support/assert_counter.h"
#include "platform/fatal.h"
#include "platform/virtual_memory.h"

namespace {

#if defined(PELLMORA_SYSTEM_HEAP) && PELLMORA_SYSTEM_HEAP
using HeapBackend = ClSystemMemoryAllocator;
#else
using HeapBackend = ClGenericMemoryAllocator;
#endif

// 32 MiB and 4 MiB. The carving replay further down maps a block of kArena bytes too, so fixture
// and replay must share this constant for their free-block sizes to agree.
constexpr size_t kArena = 32u << 20;
constexpr size_t kAudio = 4u << 20;

// Comparing the raw bytes covers the whole struct at once, so a field added to HeapStats joins
// these checks without an edit here.
bool sameStats(const HeapStats& a, const HeapStats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// EXPECT is used because gtest's fatal assertions need a function returning void. If the query is
// refused, the failure is recorded and the caller carries on with the struct, still zeroed unless
// the call wrote to it.
HeapStats statsOf(int32_t index) {
  HeapStats s{};
  EXPECT_EQ(heapGetStats(index, &s), 1) << "heap " << index;
  return s;
}

// Gives each test its own start-up and shutdown. If the start-up assertion fails, gtest skips the
// test body but still runs TearDown. A test that shuts memory down itself has to bring it up again
// before it ends.
class HeapRegistry : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(memStartUp(kArena, kAudio), 1); }
  void TearDown() override {
    memShutDown();
    // The HeapRegistryDown tests start from memory being down, so a shutdown that did not take
    // effect is reported here, at its source.
    EXPECT_EQ(memIsUp(), 0);
  }
};

// Expected state of one slot. aliasOf has no column because it follows from isAlias: the target's
// index for an alias, 0 for the rest.
struct SlotCase {
  int32_t index;
  int32_t registered;
  int32_t isAlias;
  bool hasAllocator;
  const char* name;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the one from HeapRegistry.
class HeapRegistrySlots : public HeapRegistry, public testing::WithParamInterface<SlotCase> {};

TEST_P(HeapRegistrySlots, StartUpLeavesTheDocumentedLayout) {
  const SlotCase c = GetParam();
  const HeapSlot* slot = heapGetSlot(c.index);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->registered, c.registered);
  EXPECT_EQ(slot->isAlias, c.isAlias);
  EXPECT_EQ(slot->allocator != nullptr, c.hasAllocator);
  // Slot 0 is a real heap, so an aliasOf of 0 says nothing by itself; isAlias has to be read
  // first.
  EXPECT_EQ(slot->aliasOf, c.isAlias ? HEAP_SYSTEM_FAST : 0);
  EXPECT_STREQ(slot->name, c.name);
}

// Fills the table with unregistered rows, then overwrites the five slots that start-up registers.
// Slot 6, for instance, keeps {6, 0, 0, false, "UNREG'ED"}. The alias rows 4 and 5 are registered
// yet own no allocator.
std::vector<SlotCase> slotCases() {
  std::vector<SlotCase> rows;
  for (int32_t i = 0; i < HEAP_COUNT; ++i) rows.push_back({i, 0, 0, false, "UNREG'ED"});
  rows[0] = {0, 1, 0, true, "HW-Fast"};
  rows[3] = {3, 1, 0, true, "System Fast"};
  rows[4] = {4, 1, 1, false, "System Slow"};
  rows[5] = {5, 1, 1, false, "System Video"};
  rows[7] = {7, 1, 0, true, "Audio"};
  return rows;
}
INSTANTIATE_TEST_SUITE_P(AllSixteen, HeapRegistrySlots, testing::ValuesIn(slotCases()),
                         [](const auto& row) { return "slot" + std::to_string(row.param.index); });

TEST_F(HeapRegistry, HeapThreeTakesHeapZerosLargestFreeBlock) {
  // Replay the carving over a block of our own: heap 0 first gives heap 3's allocator
  // object, then heap 3 gets what largestFreeBlock reports at that moment.
  void* block = platformVirtualAlloc(kArena);
  ASSERT_NE(block, nullptr);
  {
    // The inner scope destroys the replay allocator before the block under it is unmapped.
    HeapBackend replay;
    ASSERT_EQ(replay.init(block, kArena), 1);
    // This allocation stands for heap 3's allocator object and has to come before largestFreeBlock
    // is read; without it the replay would report more room than heap 3 was given.
    ASSERT_NE(replay.allocate(sizeof(HeapBackend)), nullptr);
    EXPECT_EQ(heapSystemFastBytes(), static_cast<size_t>(replay.largestFreeBlock()));
  }
  platformVirtualFree(block, kArena);
  EXPECT_LT(statsOf(HEAP_HW_FAST).largestFree, 4096) << "heap 0 is all but used up by heap 3";
}

TEST_F(HeapRegistry, AliasBlocksMayBeFreedThroughTheirTarget) {
  const HeapStats before = statsOf(HEAP_SYSTEM_FAST);
  EXPECT_TRUE(sameStats(statsOf(HEAP_SYSTEM_SLOW), before)) << "heap 4 reports heap 3";
  void* a = heapAlloc(HEAP_SYSTEM_SLOW, 1000);
  void* b = heapAllocAligned(HEAP_SYSTEM_VIDEO, 300, 16);
  void* c = heapAlloc(HEAP_SYSTEM_FAST, 50);
  ASSERT_TRUE(a && b && c);
  // Two of the three blocks were asked for through aliases, and they are counted on heap 3 along
  // with the direct one.
  EXPECT_EQ(statsOf(HEAP_SYSTEM_FAST).usedChunks, before.usedChunks + 3);
  // Blocks go back through a different index than they came from: a from 4 through 3, c from 3
  // through 4, b from 5 through 4. The closing comparison includes largestFree, so the free space
  // must be whole again, not just the chunk count.
  heapFree(HEAP_SYSTEM_FAST, a);
  heapFree(HEAP_SYSTEM_SLOW, c);
  heapFree(HEAP_SYSTEM_SLOW, b);
  EXPECT_TRUE(sameStats(statsOf(HEAP_SYSTEM_FAST), before));
}

TEST_F(HeapRegistry, AudioHeapIsSeparateAndAligned) {
  const HeapStats system = statsOf(HEAP_SYSTEM_FAST);
  void* p = heapAllocAligned(HEAP_AUDIO, 4096, 32);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  EXPECT_TRUE(sameStats(statsOf(HEAP_SYSTEM_FAST), system));
  // An audio heap with no live block already counts one chunk, so a single allocation reads 2 and
  // its release reads 1 again.
  EXPECT_EQ(statsOf(HEAP_AUDIO).usedChunks, 2);
  // The request equals the heap's entire backing block, of which p already holds 4096 bytes, so it
  // cannot fit.
  EXPECT_EQ(heapAlloc(HEAP_AUDIO, kAudio), nullptr) << "the audio heap is bounded by its own block";
  heapFree(HEAP_AUDIO, p);
  EXPECT_EQ(statsOf(HEAP_AUDIO).usedChunks, 1);
}

// Indexes that must be refused: out of range, never registered, unregistered again. An
// index outside 0-15 is a caller's mistake and asserts as well; a free slot does not.
TEST_F(HeapRegistry, BadIndexesAreRefused) {
  const HeapStats before = statsOf(HEAP_SYSTEM_FAST);
  testsupport::ScopedAssertCounter asserts;
  int expected = 0;
  // Four of these indexes are out of range and five are free slots. Each out-of-range index adds
  // three asserts, one per call, while the free slots add none, so the running total leaves this
  // loop at 12.
  for (int32_t index : {-1, 16, 1000, 1, 2, 6, 8, 15, INT32_MIN}) {
    EXPECT_EQ(heapAlloc(index, 16), nullptr) << index;
    EXPECT_EQ(heapAllocAligned(index, 16, 64), nullptr) << index;
    HeapStats s{};
    EXPECT_EQ(heapGetStats(index, &s), 0) << index;
    if (index < 0 || index >= HEAP_COUNT) expected += 3;
    EXPECT_EQ(asserts.hitCount(), asserts.expected(expected)) << index;
  }
  for (int32_t index : {-1, 16, 1000, INT32_MIN}) {
    heapRegisterAlias(index, "x"); // out of range: no-op, no write outside the table
    heapUnregister(index);
    expected += 2;
    EXPECT_EQ(asserts.hitCount(), asserts.expected(expected)) << index;
  }
  // A live block is used so that a free wrongly carried out would show up as a lower chunk count.
  void* p = heapAlloc(HEAP_SYSTEM_FAST, 64);
  heapFree(-1, p);
  heapFree(16, p);
  heapFree(9, p);
  // Only -1 and 16 assert; slot 9 is in range but free.
  expected += 2;
  EXPECT_EQ(asserts.hitCount(), asserts.expected(expected)) << "a free slot is refused without an assert";
  EXPECT_EQ(statsOf(HEAP_SYSTEM_FAST).usedChunks, before.usedChunks + 1) << "refused frees change nothing";
  heapFree(HEAP_SYSTEM_FAST, p);
  EXPECT_EQ(heapGetSlot(-1), nullptr);
  EXPECT_EQ(heapGetSlot(16), nullptr);
  expected += 2;
  EXPECT_EQ(asserts.hitCount(), asserts.expected(expected));
}

TEST_F(HeapRegistry, AliasAndUnregisterRewriteTheSlot) {
  heapRegisterAlias(9, "A name much longer than sixteen");
  // The pointer refers to the live table entry, so the checks after heapUnregister read the
  // rewritten slot through it.
  const HeapSlot* slot = heapGetSlot(9);
  EXPECT_EQ(slot->registered, 1);
  EXPECT_EQ(slot->isAlias, 1);
  EXPECT_EQ(slot->allocator, nullptr);
  EXPECT_EQ(slot->aliasOf, HEAP_SYSTEM_FAST);
  EXPECT_STREQ(slot->name, "A name much lon") << "names are cut to 15 characters";
  void* p = heapAlloc(9, 10);
  EXPECT_NE(p, nullptr) << "a new alias reaches heap 3";
  heapFree(HEAP_SYSTEM_FAST, p);
  heapUnregister(9);
  EXPECT_EQ(slot->registered, 0);
  EXPECT_EQ(slot->isAlias, 0);
  EXPECT_EQ(slot->aliasOf, 0);
  EXPECT_STREQ(slot->name, "UNREG'ED");
  EXPECT_EQ(heapAlloc(9, 10), nullptr);
  heapRegisterAlias(11, nullptr);
  EXPECT_STREQ(heapGetSlot(11)->name, "") << "a null name is the empty name";
  heapUnregister(11);
}

TEST_F(HeapRegistry, AliasOfAnUnregisteredTargetIsRefused) {
  // Heap 3 is taken away for a moment: its aliases must not reach a null allocator.
  HeapSlot saved = *heapGetSlot(HEAP_SYSTEM_FAST);
  // Unregistering clears the slot, so the copy taken just before is the only way to put heap 3
  // back for the rest of the test and for TearDown.
  heapUnregister(HEAP_SYSTEM_FAST);
  EXPECT_EQ(heapAlloc(HEAP_SYSTEM_SLOW, 10), nullptr);
  // The address is a local variable, not a heap block. The call may be made only because the
  // refusal has to come before the pointer is used.
  heapFree(HEAP_SYSTEM_VIDEO, &saved);
  *const_cast<HeapSlot*>(heapGetSlot(HEAP_SYSTEM_FAST)) = saved;
  EXPECT_NE(heapGetSlot(HEAP_SYSTEM_FAST)->allocator, nullptr);
}

TEST_F(HeapRegistry, CollectStatsReentersTheLock) {
  heapCollectStats(); // would deadlock on a lock that is not recursive
  ASSERT_NE(heapAllocatorLock(), nullptr);
  // With the lock already held by this thread, the allocation below has to enter it a second time.
  lockEnter(heapAllocatorLock());
  void* p = heapAlloc(HEAP_SYSTEM_SLOW, 8); // the holder may allocate
  lockLeave(heapAllocatorLock());
  EXPECT_NE(p, nullptr);
  heapFree(HEAP_SYSTEM_SLOW, p);
}

TEST_F(HeapRegistry, TearDownClearsEverySlotButHeapZero) {
  memShutDown();
  // The loop starts at slot 0, so heap 0 is held to the same rule as the others. The table itself
  // stays readable while memory is down.
  for (int32_t i = 0; i < HEAP_COUNT; ++i) {
    EXPECT_EQ(heapGetSlot(i)->registered, 0) << i;
    EXPECT_EQ(heapGetSlot(i)->allocator, nullptr) << "slot " << i << " points at a destroyed allocator";
  }
  EXPECT_EQ(heapAlloc(HEAP_AUDIO, 10), nullptr);
  EXPECT_EQ(heapAlloc(HEAP_SYSTEM_SLOW, 10), nullptr);
  EXPECT_EQ(heapAllocatorLock(), nullptr);
  // TearDown shuts memory down once more, so the fixture needs it up again here.
  ASSERT_EQ(memStartUp(kArena, kAudio), 1) << "memory can come up again";
}

TEST(HeapRegistryDown, CallsBeforeStartUpAreRefusedWithoutLocking) {
  // Plain TESTs get no start-up from the fixture; this checks the precondition that the earlier
  // tests shut memory down.
  ASSERT_EQ(memIsUp(), 0);
  EXPECT_EQ(heapAllocatorLock(), nullptr);
  EXPECT_EQ(heapAlloc(HEAP_SYSTEM_SLOW, 10), nullptr);
  heapFree(HEAP_SYSTEM_SLOW, nullptr);
  EXPECT_EQ(heapRoutesNew(), 0);
}

// Holds a copy of the message, so it can be compared after the hook has returned.
std::string g_fatalText;
void recordFatal(const char* text, const char*) { g_fatalText = text; }

TEST(HeapRegistryDown, ArenaFailureShowsTheMessageAndLeavesMemoryDown) {
  const PlatformFatalHook previous = platformSetFatalHook(recordFatal);
  const int32_t locksBefore = lockPoolUsed();
  // With a 64-bit size_t this is 2^64 - 4096, the largest multiple of 4096. Rounding it up to 4
  // KiB pages cannot wrap round to a small size, so the mapping itself has to fail.
  EXPECT_EQ(memStartUp(~size_t(0) - 4095, kAudio), 0);
  // The earlier hook goes back before the checks, so no failing check can leave recordFatal
  // installed.
  platformSetFatalHook(previous);
  EXPECT_EQ(g_fatalText, "Error allocating Windows memory!");
  EXPECT_EQ(memIsUp(), 0);
  EXPECT_EQ(lockPoolUsed(), locksBefore) << "the allocator lock went back to the pool";
  EXPECT_EQ(heapGetSlot(HEAP_HW_FAST)->registered, 0);
}

TEST(HeapRegistryDown, StartUpRefusesAnArenaTooSmallForHeapThree) {
  EXPECT_EQ(memStartUp(256, kAudio), 0);
  EXPECT_EQ(memIsUp(), 0);
  // Whichever step refuses the 256 bytes, no slot may be left registered.
  for (int32_t i = 0; i < HEAP_COUNT; ++i) EXPECT_EQ(heapGetSlot(i)->registered, 0) << i;
}

// The allocator lock is made before any heap: with no lock left the start-up stops
// before registering or mapping anything, instead of running its heaps unlocked.
TEST(HeapRegistryDown, NoLockLeftRefusesStartUpBeforeAnyHeapExists) {
  // Sized to the locks still free, so the loop below drains the pool exactly, whatever is already
  // in use.
  std::vector<PlatformMutex*> locks(static_cast<size_t>(LOCK_POOL_CAPACITY - lockPoolUsed()), nullptr);
  for (PlatformMutex*& l : locks) ASSERT_EQ(lockCreate(&l), 1);
  EXPECT_EQ(memStartUp(kArena, kAudio), 0);
  EXPECT_EQ(memIsUp(), 0);
  EXPECT_EQ(heapAllocatorLock(), nullptr);
  for (int32_t i = 0; i < HEAP_COUNT; ++i) EXPECT_EQ(heapGetSlot(i)->registered, 0) << i;
  // Iterating by reference hands lockRelease the stored handles; every lock taken above returns to
  // the pool before the retry.
  for (PlatformMutex*& l : locks) ASSERT_EQ(lockRelease(&l), 1);
  ASSERT_EQ(memStartUp(kArena, kAudio), 1) << "a lock back in the pool lets memory come up";
  memShutDown();
}

TEST(HeapRegistryDown, LargestFreeRangeSeesANewMappingsHole) {
  const uint64_t before = memLargestFreeRange();
  EXPECT_GT(before, uint64_t(1) << 32) << "a 64-bit process has terabytes of free address space";
  void* block = platformVirtualAlloc(64u << 20);
  ASSERT_NE(block, nullptr);
  // Not strictly less: the mapping may land outside the largest range and leave that one
  // unchanged.
  EXPECT_LE(memLargestFreeRange(), before);
  platformVirtualFree(block, 64u << 20);
}

// Eight threads allocate, fill, check and free through the one allocator lock.
TEST_F(HeapRegistry, EightThreadsStayConsistent) {
  const HeapStats before = statsOf(HEAP_SYSTEM_FAST);
  std::atomic<int> damaged{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &damaged, &refused] {
      // A fixed seed per thread makes its sequence of operations repeatable; how the threads
      // interleave still varies.
      std::mt19937 rng(77 + t);
      std::vector<std::pair<unsigned char*, size_t>> mine;
      for (int op = 0; op < 4000; ++op) {
        // Frees about half the time, and without exception above 40 blocks, so a thread holds at
        // most 41. Eight threads with 41 blocks of up to 2000 bytes come to 656,000 bytes, far
        // below the 32 MiB arena, which is why no request should be refused.
        if (!mine.empty() && (rng() % 2 || mine.size() > 40)) {
          const size_t i = rng() % mine.size();
          auto [p, n] = mine[i];
          // The expected byte depends on thread and offset, so a block shared by two threads would
          // show. For thread 3 the first byte is 48, and offset 208 wraps round to 0.
          for (size_t k = 0; k < n; ++k)
            if (p[k] != static_cast<unsigned char>(t * 16 + k)) {
              ++damaged;
              break;
            }
          // All blocks come from alias 4; odd threads free through the alias and even ones through
          // heap 3, so both routes run at once.
          heapFree(t % 2 ? HEAP_SYSTEM_SLOW : HEAP_SYSTEM_FAST, p);
          // Order does not matter, so the last entry fills the gap. p and n are copies and are not
          // affected.
          mine[i] = mine.back();
          mine.pop_back();
        } else {
          const size_t n = 1 + rng() % 2000;
          auto* p = static_cast<unsigned char*>(rng() % 4 ? heapAlloc(HEAP_SYSTEM_SLOW, n)
                                                          : heapAllocAligned(HEAP_SYSTEM_SLOW, n, 64));
          if (!p) {
            ++refused;
            continue;
          }
          for (size_t k = 0; k < n; ++k) p[k] = static_cast<unsigned char>(t * 16 + k);
          mine.emplace_back(p, n);
        }
      }
      // Whatever is still held must go back, or the final statistics could not equal the first.
      for (auto [p, n] : mine) heapFree(HEAP_SYSTEM_FAST, p);
    });
  }
  // The threads hold references to the counters and use the heap, so both are read only after the
  // join.
  for (auto& t : threads) t.join();
  EXPECT_EQ(damaged.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_TRUE(sameStats(statsOf(HEAP_SYSTEM_FAST), before));
}

} // namespace
