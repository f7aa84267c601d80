// General and one-way allocators, exercised directly over blocks of our own.
//
// Cases still wanted: a fuzz of damaged headers (the allocator trusts its own block).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "foundation/memory/allocator.h"
#include "foundation/memory/generic_allocator_internal.h"
#include "tests/support/assert_counter.h"
#include "platform/virtual_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// False without the address sanitizer, where poisoned() and usable() return fixed answers. A check
// that expects poison must be guarded by this flag, or it would fail in a plain build.
constexpr bool kPoisoning = true;
#else
constexpr bool kPoisoning = false;
#endif

// Kept outside the unnamed namespace, as is the stream operator, so that argument-dependent lookup
// from GoogleTest's templates can find it.
bool operator==(const HeapStats& a, const HeapStats& b) {
  return a.freeBytes == b.freeBytes && a.usedBytes == b.usedBytes && a.largestFree == b.largestFree &&
         a.usedChunks == b.usedChunks && a.freeChunks == b.freeChunks;
}
std::ostream& operator<<(std::ostream& os, const HeapStats& s) {
  return os << "{free " << s.freeBytes << ", used " << s.usedBytes << ", largest " << s.largestFree << ", usedChunks "
            << s.usedChunks << ", freeChunks " << s.freeChunks << "}";
}

namespace {

// Under the address sanitizer: whether the byte at p is poisoned (false elsewhere).
bool poisoned(const void* p) {
#if defined(__SANITIZE_ADDRESS__)
  return __asan_address_is_poisoned(p) != 0;
#else
  (void)p;
  return false;
#endif
}
// Under the address sanitizer: whether every byte of [p, p + n) may be used.
bool usable(const void* p, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
  return __asan_region_is_poisoned(const_cast<void*>(p), n) == nullptr;
#else
  (void)p;
  (void)n;
  return true;
#endif
}

HeapStats statsOf(ClMemoryAllocatorInterface& a) {
  // The -1 values make a field that getStats left unwritten visible. An expectation of all zeros
  // therefore proves that the zeros were written.
  HeapStats s{-1, -1, -1, -1, -1};
  a.getStats(&s);
  return s;
}

// One mapped block with a general allocator over it.
class GenericHeap : public testing::Test {
protected:
  static constexpr size_t kBytes = 8u << 20;
  void SetUp() override {
    block = platformVirtualAlloc(kBytes);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(heap.init(block, kBytes), 1);
    // The baseline for the leak checks: once a test has freed all it took, the stats must equal
    // this snapshot in every field, largestFree and freeChunks included.
    fresh = statsOf(heap);
  }
  void TearDown() override {
    // The destructor has to run while the block is still mapped, because it gives the block's
    // poisoned areas back. The placement new then leaves a live, blockless object for the
    // fixture's own destructor to destroy; without it the member would be destroyed twice.
    heap.~ClGenericMemoryAllocator();
    new (&heap) ClGenericMemoryAllocator();
    platformVirtualFree(block, kBytes);
  }
  void* block = nullptr;
  ClGenericMemoryAllocator heap;
  HeapStats fresh{};
};

TEST_F(GenericHeap, FreshHeapHasOneStateChunkAndOneTopChunk) {
  EXPECT_EQ(fresh.usedChunks, 1);
  EXPECT_EQ(fresh.freeChunks, 1);
  // The state chunk counts in usedChunks but not as a live allocation, so a heap with nothing
  // handed out reports one used chunk and no live ones.
  EXPECT_EQ(heap.hasLiveAllocations(), 0);
  EXPECT_EQ(fresh.largestFree, fresh.freeBytes) << "a fresh heap is one top chunk";
  // The state chunk, the top chunk and the foot at the end account for the whole block.
  EXPECT_LE(static_cast<size_t>(fresh.freeBytes + fresh.usedBytes), kBytes);
  // At most 64 of the 8388608 bytes may be missing from the two totals, so the sum has to lie
  // between 8388544 and 8388608.
  EXPECT_GE(static_cast<size_t>(fresh.freeBytes + fresh.usedBytes), kBytes - 64);
  // largestFreeBlock keeps 2048 bytes back from the largest free chunk, so it is not
  // interchangeable with the largestFree statistic.
  EXPECT_EQ(heap.largestFreeBlock(), fresh.largestFree - 2048);

  void* p = heap.allocate(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.hasLiveAllocations(), 1);
  EXPECT_EQ(statsOf(heap).usedChunks, 2);
  heap.free(p);
  EXPECT_EQ(statsOf(heap), fresh);
}

TEST_F(GenericHeap, FreedNeighboursCoalesceWhateverTheOrder) {
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
  for (const auto& order : orders) {
    // The fourth block stays allocated between the first three and the top chunk. The three can
    // then merge only with each other, which leaves two free chunks: the merged one and the top.
    // Without it they would disappear into the top and the count would be one.
    void* p[4] = {heap.allocate(100), heap.allocate(200), heap.allocate(300), heap.allocate(1)};
    for (void* q : p) ASSERT_NE(q, nullptr);
    for (int i : order) heap.free(p[i]);
    HeapStats s = statsOf(heap);
    EXPECT_EQ(s.freeChunks, 2) << "three freed neighbours must form one free chunk";
    heap.free(p[3]);
    EXPECT_EQ(statsOf(heap), fresh) << "everything merges back into the top chunk";
  }
}

TEST_F(GenericHeap, FreedChunkIsReusedBeforeTheTop) {
  void* a = heap.allocate(500);
  // Keeps the freed chunk apart from the top. Without it the chunk would merge into the top, and
  // the next allocation would start at the same address anyway, proving nothing about reuse.
  void* guard = heap.allocate(16);
  heap.free(a);
  void* b = heap.allocate(400);
  EXPECT_EQ(b, a) << "a fitting free chunk serves before the top chunk";
  heap.free(b);
  heap.free(guard);
  EXPECT_EQ(statsOf(heap), fresh);
}

// An alignment as requested and the one the block must really have: at least 16, otherwise rounded
// up to a power of two, as in 48 to 64 or 3000 to 4096.
struct AlignCase {
  size_t asked;
  size_t honoured;
};
class GenericAlignment : public GenericHeap, public testing::WithParamInterface<AlignCase> {};

TEST_P(GenericAlignment, BlocksHonourTheRoundedAlignment) {
  const AlignCase c = GetParam();
  std::vector<void*> blocks;
  // The plain allocations before the aligned ones ask for size % 48, that is 0, 1, 7, 24, 4 and 8
  // bytes. Size 0 must still yield a block of its own, since null is refused below.
  for (size_t size : {0, 1, 7, 24, 100, 5000}) {
    // Knock the top off the alignment so the aligned path has to cut a leading piece.
    blocks.push_back(heap.allocate(size % 48));
    void* p = heap.allocateAligned(size, c.asked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.honoured, 0u) << "size " << size;
    // Writes every byte asked for, so a block cut too short would have its neighbouring tags
    // overwritten before the frees and the final comparison rely on them.
    std::memset(p, 0x5A, size);
    blocks.push_back(p);
  }
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(statsOf(heap), fresh);
}

INSTANTIATE_TEST_SUITE_P(Alignments, GenericAlignment,
                         testing::Values(AlignCase{1, 16}, AlignCase{16, 16}, AlignCase{32, 32}, AlignCase{48, 64},
                                         AlignCase{100, 128}, AlignCase{4096, 4096}, AlignCase{3000, 4096}));

// Two general allocators, each over its own mapped block.
class TwoGenericHeaps : public testing::Test {
protected:
  static constexpr size_t kBytes = 1u << 20;
  void SetUp() override {
    b1 = platformVirtualAlloc(kBytes);
    b2 = platformVirtualAlloc(kBytes);
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    ASSERT_EQ(a1.init(b1, kBytes), 1);
    ASSERT_EQ(a2.init(b2, kBytes), 1);
  }
  void TearDown() override {
    // Both allocators are destroyed and rebuilt before either block is unmapped, so no destructor
    // runs over memory that is already gone.
    for (ClGenericMemoryAllocator* a : {&a1, &a2}) {
      a->~ClGenericMemoryAllocator();
      new (a) ClGenericMemoryAllocator();
    }
    platformVirtualFree(b1, kBytes);
    platformVirtualFree(b2, kBytes);
  }
  void* b1 = nullptr;
  void* b2 = nullptr;
  ClGenericMemoryAllocator a1, a2;
};

TEST_F(TwoGenericHeaps, AlignmentSixteenIsPlainAllocate) {
  for (size_t n : {1, 16, 17, 300, 4000}) {
    // The blocks are mapped at different addresses, so only offsets from each block's start can be
    // compared. Nothing is freed inside the loop, so one differing chunk size would also shift the
    // offsets that follow.
    const auto p1 = static_cast<char*>(a1.allocate(n)) - static_cast<char*>(b1);
    const auto p2 = static_cast<char*>(a2.allocateAligned(n, 16)) - static_cast<char*>(b2);
    EXPECT_EQ(p1, p2) << "size " << n;
  }
  EXPECT_EQ(statsOf(a1), statsOf(a2));
}

TEST_F(GenericHeap, ImpossibleRequestsReturnNull) {
  EXPECT_EQ(heap.allocate((size_t(1) << 32) - 64), nullptr);
  EXPECT_EQ(heap.allocate(~size_t(0)), nullptr);
  // In 64 bits this size plus 64 wraps to 53, which would look like a small request that fits. The
  // check has to come before the addition, or avoid it.
  EXPECT_EQ(heap.allocateAligned(~size_t(0) - 10, 64), nullptr) << "size + alignment must not wrap";
  EXPECT_EQ(heap.allocateAligned(16, size_t(1) << 40), nullptr);
  // Doubling a power of two never reaches this value: after 2^63 the shift gives 0, which stays
  // below the target for ever. The rounding needs a limit of its own.
  EXPECT_EQ(heap.allocateAligned(16, ~size_t(0)), nullptr) << "rounding a huge alignment up must not loop";
  // The block also holds the state chunk and the tags, so a request for its full size cannot fit.
  EXPECT_EQ(heap.allocate(kBytes), nullptr) << "larger than the block";
  EXPECT_EQ(statsOf(heap), fresh);
}

TEST_F(GenericHeap, ExhaustionReturnsNullAndRecovers) {
  std::vector<void*> blocks;
  while (void* p = heap.allocate(60000)) blocks.push_back(p);
  // 8388608 / 60000 allows at most 139 blocks before overhead, so more than 100 shows that the
  // heap really filled up and did not refuse early.
  EXPECT_GT(blocks.size(), 100u);
  EXPECT_EQ(heap.allocate(60000), nullptr);
  EXPECT_EQ(heap.allocateAligned(60000, 256), nullptr);
  EXPECT_GE(heap.largestFreeBlock(), 0) << "never negative, even when nearly full";
  for (void* p : blocks) heap.free(p);
  EXPECT_EQ(statsOf(heap), fresh);
}

TEST_F(GenericHeap, ForeignInteriorAndDoubleFreesChangeNothing) {
  void* keep = heap.allocate(256);
  void* gone = heap.allocate(256);
  heap.free(gone);
  // Taken with one block live and the other already freed, so a wrongly accepted pointer would
  // show up in the counts.
  const HeapStats before = statsOf(heap);
  int onStack = 0;
  void* fromMalloc = std::malloc(64);
  // Each row is a pointer the heap must refuse for a different reason. The +16 row matters because
  // it has the alignment of a genuine block, so an alignment check alone would let it through; the
  // +8 row does not have it.
  const struct {
    const char* what;
    void* pointer;
  } rows[] = {
      {"stack", &onStack},
      {"malloc", fromMalloc},
      {"double free", gone},
      {"interior +16", static_cast<char*>(keep) + 16},
      {"interior +8", static_cast<char*>(keep) + 8},
      {"block start", block},
      {"past the block", static_cast<char*>(block) + kBytes + 4096},
      {"inside the top chunk", static_cast<char*>(block) + kBytes / 2},
  };
  testsupport::ScopedAssertCounter asserts;
  int refused = 0;
  for (const auto& row : rows) {
    heap.free(row.pointer);
    EXPECT_EQ(statsOf(heap), before) << row.what;
    // The counter adds up over its whole scope, so the expected number rises by one per row. A row
    // that asserts twice or not at all fails at that row.
    EXPECT_EQ(asserts.hitCount(), asserts.expected(++refused)) << row.what << " is a caller's mistake";
  }
  std::free(fromMalloc);
  // The refused interior pointers lay in this block, so freeing it normally shows that its own
  // tags were left intact.
  heap.free(keep);
  EXPECT_EQ(statsOf(heap), fresh);
}

TEST_F(TwoGenericHeaps, FreeReachesTheOwnerThroughAnotherAllocator) {
  const HeapStats fresh1 = statsOf(a1);
  void* p = a1.allocate(100);
  a2.free(p); // the owner word after the chunk names a1
  EXPECT_EQ(statsOf(a1), fresh1);
}

TEST(GenericAllocator, RefusedBlockReportsFailureAndStaysInert) {
  alignas(16) static unsigned char small[520];
  ClGenericMemoryAllocator a;
  EXPECT_EQ(a.init(small, sizeof small), 0);
  EXPECT_EQ(a.init(nullptr, 1u << 20), 0);
  EXPECT_EQ(a.allocate(1), nullptr);
  EXPECT_EQ(a.allocateAligned(1, 64), nullptr);
  {
    testsupport::ScopedAssertCounter asserts;
    // The pointer lies inside the array that init refused. A failed init must not leave the
    // allocator treating that array as its own.
    a.free(small + 32);
    EXPECT_EQ(asserts.hitCount(), asserts.expected(1)) << "it never gave that block out";
  }
  EXPECT_EQ(a.largestFreeBlock(), 0) << "never negative";
  EXPECT_EQ(statsOf(a), (HeapStats{0, 0, 0, 0, 0}));
  EXPECT_EQ(a.hasLiveAllocations(), 0);
}

// Model-based stress: random allocations (sizes 0-64 KiB, alignments 1-4096 including
// non-powers of two) and frees, each block filled with a pattern derived from its id.
TEST(GenericAllocatorStress, RandomOperationsKeepBlocksApartAlignedAndIntact) {
  static constexpr size_t kBytes = 24u << 20;
  void* block = platformVirtualAlloc(kBytes);
  ASSERT_NE(block, nullptr);
  {
    // The inner scope ends the allocator's life before the block is unmapped at the end of the
    // test.
    ClGenericMemoryAllocator heap;
    ASSERT_EQ(heap.init(block, kBytes), 1);
    const HeapStats fresh = statsOf(heap);
    struct Live {
      size_t size;
      uint8_t pattern;
    };
    // Keyed by address, so the neighbours of a new block are found with one lookup and overlap is
    // checked against those two only.
    std::map<uintptr_t, Live> live;
    // Holds the same addresses as the map, in a form that allows a random pick by index. Both must
    // be changed together.
    std::vector<uintptr_t> order;
    // The fixed seed repeats the same sequence of sizes, alignments and frees on every run, so a
    // failure can be reproduced.
    std::mt19937 rng(12345);
    auto pickSize = [&]() -> size_t {
      const uint32_t r = rng() % 100;
      if (r < 75) return rng() % 257;
      if (r < 95) return rng() % 4097;
      return rng() % 65537;
    };
    auto pickAlignment = [&]() -> size_t {
      const uint32_t r = rng() % 10;
      if (r < 5) return 1 + rng() % 16;
      if (r < 8) return size_t(1) << (rng() % 13);
      return 1 + rng() % 4096; // not a power of two in general
    };
    // States the expected rounding independently of the allocator: up to 16 gives 16, 17 gives 32,
    // 300 gives 512 and 3000 gives 4096.
    auto honoured = [](size_t a) -> size_t {
      if (a <= 16) return 16;
      size_t p = 32;
      while (p < a) p <<= 1;
      return p;
    };
    // Verifies the pattern before the free, as the contents may not be read afterwards. A failing
    // ASSERT returns only from this lambda, so each caller has to test HasFatalFailure itself.
    auto checkAndFree = [&](size_t index) {
      const uintptr_t at = order[index];
      const Live l = live.at(at);
      const auto* bytes = reinterpret_cast<const uint8_t*>(at);
      for (size_t i = 0; i < l.size; ++i)
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(l.pattern + i)) << "block damaged at byte " << i;
      heap.free(reinterpret_cast<void*>(at));
      if (kPoisoning) {
        ASSERT_TRUE(poisoned(bytes)) << "a freed block stays open to a use after free";
      }
      live.erase(at);
      // Moves the last entry into the gap instead of shifting the rest. If the index is already
      // the last, this is a harmless self-assignment.
      order[index] = order.back();
      order.pop_back();
    };
    int nulls = 0;
    for (int op = 0; op < 100000; ++op) {
      // Allocations outnumber frees 55 to 45, so the live set grows until the limit forces a free.
      // It never holds more than 601 blocks.
      if (!order.empty() && (rng() % 100 < 45 || live.size() > 600)) {
        checkAndFree(rng() % order.size());
        if (testing::Test::HasFatalFailure()) return;
        continue;
      }
      const size_t size = pickSize();
      const size_t alignment = pickAlignment();
      const bool aligned = rng() & 1;
      void* p = aligned ? heap.allocateAligned(size, alignment) : heap.allocate(size);
      const size_t need = aligned ? honoured(alignment) : 16;
      if (!p) {
        ++nulls;
        continue;
      }
      const uintptr_t at = reinterpret_cast<uintptr_t>(p);
      ASSERT_EQ(at % need, 0u) << "alignment " << alignment;
      ASSERT_GE(at, reinterpret_cast<uintptr_t>(block));
      ASSERT_LE(at + size, reinterpret_cast<uintptr_t>(block) + kBytes);
      auto next = live.lower_bound(at);
      if (next != live.end()) {
        // A block of size 0 counts as one byte, so two empty blocks may not share an address.
        // lower_bound also returns a block at the very same address, which then fails here.
        ASSERT_LE(at + std::max<size_t>(size, 1), next->first) << "overlaps the next block";
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + std::max<size_t>(prev->second.size, 1), at) << "overlaps the previous block";
      }
      if (kPoisoning) {
        ASSERT_TRUE(usable(p, size)) << "an allocated block is poisoned";
        // Holds for size 0 too: the returned pointer itself must then be closed.
        ASSERT_TRUE(poisoned(static_cast<const uint8_t*>(p) + size)) << "the byte after a block is open";
        ASSERT_TRUE(poisoned(static_cast<const uint8_t*>(p) - 8)) << "the block's head is open";
      }
      // Kept to 8 bits: operation 9 gives 279, stored as 23, and its bytes run 23, 24, 25 and so
      // on, wrapping after 255. Consecutive operations start 31 apart, so bytes from a neighbour
      // are unlikely to match.
      const auto pattern = static_cast<uint8_t>(op * 31);
      auto* bytes = static_cast<uint8_t*>(p);
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(pattern + i);
      live.emplace(at, Live{size, pattern});
      order.push_back(at);
    }
    // The size mix averages about 2 KiB, so some 600 live blocks need little more than 1 MiB of
    // the 24 MiB. A null here points to lost or badly fragmented space, not to a full heap.
    EXPECT_EQ(nulls, 0) << "the block is large enough for the live set";
    while (!order.empty()) {
      checkAndFree(order.size() - 1);
      if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(statsOf(heap), fresh) << "after freeing everything the heap is as fresh";
    EXPECT_EQ(heap.hasLiveAllocations(), 0);
  }
  platformVirtualFree(block, kBytes);
}

// Under the address sanitizer the heap's free areas and boundary tags are poisoned and
// each allocation is open for exactly the bytes asked for; the state chunk stays open.
TEST_F(GenericHeap, PoisonCoversTagsSlackAndFreedBlocks) {
  if (!kPoisoning) GTEST_SKIP() << "poisoning is the address sanitizer's";
  auto* a = static_cast<uint8_t*>(heap.allocate(40));
  auto* b = static_cast<uint8_t*>(heap.allocate(100));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(usable(a, 40));
  EXPECT_TRUE(poisoned(a + 40)) << "slack after the 40 bytes asked for";
  EXPECT_TRUE(poisoned(a - 8)) << "head";
  EXPECT_TRUE(poisoned(a - 16)) << "the previous chunk's owner word";
  EXPECT_TRUE(poisoned(b - 16)) << "a's owner word";
  EXPECT_TRUE(poisoned(b + 100 + 64)) << "the top chunk";
  EXPECT_TRUE(usable(heap.state, sizeof(GenericHeapState))) << "the allocator's own state";
  heap.free(a);
  EXPECT_TRUE(poisoned(a)) << "free-list links of a freed block";
  EXPECT_TRUE(poisoned(a + 20)) << "a freed block";
  // The block at b is still allocated and keeps the freed chunk out of the top, so the 24 bytes
  // must come from the old 40-byte chunk.
  auto* again = static_cast<uint8_t*>(heap.allocate(24));
  ASSERT_EQ(again, a) << "the freed chunk is reused first";
  EXPECT_TRUE(usable(again, 24));
  // This byte was open while the chunk served 40 bytes. Reuse must open only the new size, not
  // restore the old one.
  EXPECT_TRUE(poisoned(again + 24));
  heap.free(again);
  heap.free(b);
  EXPECT_EQ(statsOf(heap), fresh);
}

TEST(GenericAllocatorPoison, ForgottenBlockIsPlainMemoryAgain) {
  if (!kPoisoning) GTEST_SKIP() << "poisoning is the address sanitizer's";
  // Static storage outlives the allocator, so any poison left behind would trip later, unrelated
  // uses of the array.
  alignas(16) static unsigned char block[64 << 10];
  {
    ClGenericMemoryAllocator heap;
    ASSERT_EQ(heap.init(block, sizeof block), 1);
    EXPECT_TRUE(poisoned(block + sizeof block / 2));
  }
  EXPECT_TRUE(usable(block, sizeof block)) << "the destructor gives the block back whole";
  ClGenericMemoryAllocator first, second;
  ASSERT_EQ(first.init(block, sizeof block), 1);
  // This init fails, yet it must still let go of the block taken before. A refused init therefore
  // does not keep the earlier heap.
  ASSERT_EQ(first.init(nullptr, 0), 0);
  EXPECT_TRUE(usable(block, sizeof block)) << "so does a new init";
}

TEST(GenericAllocatorPoisonDeathTest, UseAfterFreeIsReported) {
  if (!kPoisoning) GTEST_SKIP() << "poisoning is the address sanitizer's";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The volatile pointer forces the store to the freed block to be emitted; otherwise the compiler
  // could drop it as dead and the child would not die.
  EXPECT_DEATH(
      {
        alignas(16) static unsigned char block[64 << 10];
        ClGenericMemoryAllocator heap;
        heap.init(block, sizeof block);
        auto* p = static_cast<volatile uint8_t*>(heap.allocate(32));
        heap.free(const_cast<uint8_t*>(p));
        p[4] = 1;
      },
      "use-after-poison");
}

TEST(GenericAllocatorBins, SizesMapToNonDecreasingBins) {
  // Starting at -1 makes the first comparison also require that the bin index is not negative.
  int32_t previous = -1;
  // Samples sizes up to 8 GiB in growing steps, 32, 52, 75 and so on: close together among small
  // sizes, about a seventh apart among large ones.
  for (size_t size = 32; size < (size_t(1) << 33); size += size / 7 + 16) {
    const int32_t bin = genericBinIndex(size);
    ASSERT_GE(bin, previous) << size;
    ASSERT_LT(bin, BIN_COUNT) << size;
    previous = bin;
  }
}

// One-way allocator over a 64-byte block.
class OneWay : public testing::Test {
protected:
  void SetUp() override {
    // Sets the fields directly instead of calling init, so the tests can place current at any
    // offset they need.
    a.start = a.current = a.highWater = reinterpret_cast<char*>(storage);
    a.capacity = sizeof storage;
  }
  // The 128-byte alignment fixes where the boundaries fall: offset 8 is a multiple of 8, and the
  // first multiple of 128 after the start lies beyond the 64 bytes.
  alignas(128) unsigned char storage[64] = {};
  ClOneWayMemoryAllocator a;
};

TEST_F(OneWay, StepsToTheNextBoundary) {
  a.current = a.start + 3;
  // From offset 3 the next multiple of 8 is 8, and 10 bytes from there end at 18. The five skipped
  // bytes are not handed out.
  void* p = a.allocateAligned(10, 8);
  EXPECT_EQ(p, a.start + 8);
  EXPECT_EQ(a.current, a.start + 18);
  EXPECT_EQ(a.highWater, a.start + 18);
  a.free(p);
  EXPECT_EQ(a.current, a.start + 18) << "free does nothing";
  EXPECT_EQ(a.allocate(5), a.start + 18) << "allocate aligns to 1";
  // Any alignment, not only powers of two: the next address that is a multiple of 12.
  const uintptr_t from = reinterpret_cast<uintptr_t>(a.start + 23);
  // Adding 11 before the division rounds up to a multiple of 12. The result lies between offsets
  // 23 and 34, so one more byte still fits in the 64.
  char* twelve = reinterpret_cast<char*>((from + 11) / 12 * 12);
  EXPECT_EQ(a.allocateAligned(1, 12), twelve);
  EXPECT_EQ(a.reset(), 1);
  EXPECT_EQ(a.current, a.start);
  EXPECT_EQ(a.highWater, twelve + 1) << "reset keeps the high-water mark";
}

TEST_F(OneWay, RefusesToRunPastItsCapacity) {
  EXPECT_NE(a.allocate(60), nullptr);
  // 60 + 5 is one byte past the capacity of 64, while the later request for 4 ends exactly on it.
  EXPECT_EQ(a.allocate(5), nullptr);
  EXPECT_EQ(a.current, a.start + 60) << "a refused request moves nothing";
  EXPECT_NE(a.allocate(4), nullptr) << "exactly to the end is allowed";
  a.current = a.start + 1;
  EXPECT_EQ(a.allocateAligned(0, 128), nullptr) << "aligning alone runs past the end";
  // With current at offset 1, adding this size to the address would wrap round to the start and
  // seem to fit. The size has to be compared with the room left instead.
  EXPECT_EQ(a.allocate(~size_t(0)), nullptr);
}

TEST(OneWayAllocator, WithoutBlockReturnsNullAndHasNoStats) {
  ClOneWayMemoryAllocator a;
  EXPECT_EQ(a.allocate(1), nullptr);
  EXPECT_EQ(a.init(nullptr, 0), 0);
  EXPECT_EQ(a.largestFreeBlock(), 0);
  HeapStats s{1, 2, 3, 4, 5};
  a.getStats(&s);
  EXPECT_EQ(s, (HeapStats{1, 2, 3, 4, 5})) << "getStats leaves the record as it was";
}

TEST(SystemAllocator, KeepsABudgetAndRefusesForeignFrees) {
  ClSystemMemoryAllocator a;
  // This allocator takes no block; the size given to init is the number of bytes it may have
  // handed out at once.
  ASSERT_EQ(a.init(nullptr, 1000), 1);
  HeapStats fresh = statsOf(a);
  void* p = a.allocateAligned(600, 48);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
  // 600 + 600 exceeds the budget of 1000, so this is refused although either request alone would
  // fit.
  EXPECT_EQ(a.allocate(600), nullptr) << "past the budget";
  testsupport::ScopedAssertCounter asserts;
  int onStack = 0;
  a.free(&onStack);
  a.free(static_cast<char*>(p) + 1);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(2));
  // The two refused frees, one foreign and one inside the block, must leave the real allocation
  // live.
  EXPECT_EQ(a.hasLiveAllocations(), 1);
  EXPECT_EQ(a.allocateAligned(16, ~size_t(0)), nullptr) << "rounding a huge alignment up must not loop";
  a.free(p);
  a.free(p);
  // The first free of the block is valid and adds nothing to the count; only the repeated one
  // raises it from 2 to 3.
  EXPECT_EQ(asserts.hitCount(), asserts.expected(3)) << "the double free";
  EXPECT_EQ(statsOf(a), fresh);
}

} // namespace
