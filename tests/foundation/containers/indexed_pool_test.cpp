// GrowArray, IndexedPool, IntrusiveList and the inline arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/containers/grow_array.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/containers/inline_array.h"
#include "foundation/containers/intrusive_list.h"
#include "foundation/memory/allocator.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/assert_counter.h"

namespace {

int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

TEST(GrowArray, NinthPushDoublesAndKeepsOrder) {
  GrowArray<int32_t> a{};
  ASSERT_EQ(growArrayInit(&a), 1);
  EXPECT_EQ(a.capacity, 8);
  EXPECT_EQ(a.first, nullptr);
  EXPECT_EQ(a.last, nullptr);
  for (int32_t i = 0; i < 8; ++i) growArrayPush(&a, i * 10);
  EXPECT_EQ(a.capacity, 8);
  int32_t* before = a.data;
  EXPECT_EQ(growArrayPush(&a, 80), 1);
  EXPECT_EQ(a.capacity, 16);
  EXPECT_NE(a.data, before);
  EXPECT_EQ(a.first, a.data);
  EXPECT_EQ(a.last, a.data + 8);
  EXPECT_EQ(a.count, 9);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(a.data[i], i * 10);
  EXPECT_EQ(growArrayFree(&a), 1);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.initialised, 0);
}

TEST(GrowArray, PushOntoAConstructedArrayGrowsFromEight) {
  const int32_t chunks = heapChunks();
  GrowArray<void*> a;
  growArrayConstruct(&a);
  EXPECT_EQ(a.heapIndex, HEAP_SYSTEM_SLOW);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(growArrayFree(&a), 0) << "never initialised: nothing changes";
  EXPECT_EQ(growArrayPush(&a, static_cast<void*>(&a)), 1);
  EXPECT_EQ(a.capacity, 8);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.first, a.data);
  EXPECT_EQ(a.data[0], &a);
  a.initialised = 1; // so that free gives the block back
  growArrayFree(&a);
  EXPECT_EQ(heapChunks(), chunks);
}

TEST(GrowArray, FailedGrowDropsTheElementAndKeepsTheArray) {
  struct Pair {
    int32_t a, b;
  };
  GrowArray<Pair> a{};
  ASSERT_EQ(growArrayInit(&a), 1);
  for (int32_t i = 0; i < 8; ++i) growArrayPush(&a, Pair{i, -i});
  const GrowArray<Pair> snapshot = a;
  a.heapIndex = 9; // unregistered: the doubled block is refused
  EXPECT_EQ(growArrayPush(&a, Pair{99, 99}), 0);
  a.heapIndex = HEAP_SYSTEM_SLOW;
  EXPECT_EQ(std::memcmp(&a, &snapshot, sizeof a), 0) << "a dropped push changes nothing";
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(a.data[i].b, -i);
  growArrayFree(&a);
}

struct Record {
  int32_t payload;
  int32_t poolIndex;
};

TEST(IndexedPool, ReleaseSwapsWithTheLastRecordInUse) {
  static IndexedPool<Record, 4> pool;
  ASSERT_EQ(indexedPoolInit(pool), 1);
  Record* a = indexedPoolTake(pool);
  Record* b = indexedPoolTake(pool);
  Record* c = indexedPoolTake(pool);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(indexedPoolRelease(pool, a), 1);
  EXPECT_EQ(pool.used, 2);
  EXPECT_EQ(pool.pointers[0], c);
  EXPECT_EQ(c->poolIndex, 0);
  EXPECT_EQ(pool.pointers[2], a);
  EXPECT_EQ(a->poolIndex, 2);
  EXPECT_EQ(indexedPoolTake(pool), a) << "the released record is handed out next";
  EXPECT_EQ(indexedPoolTake(pool), &pool.records[3]);
  EXPECT_EQ(indexedPoolTake(pool), nullptr) << "a full pool hands out nothing";
}

TEST(IndexedPool, DoubleAndForeignReleasesAreRefused) {
  static IndexedPool<Record, 4> pool;
  indexedPoolInit(pool);
  Record* a = indexedPoolTake(pool);
  Record* b = indexedPoolTake(pool);
  Record outside{0, 1};
  EXPECT_EQ(indexedPoolRelease(pool, a), 1);
  testsupport::ScopedAssertCounter asserts;
  EXPECT_EQ(indexedPoolRelease(pool, a), 0) << "double release";
  EXPECT_EQ(indexedPoolRelease(pool, &outside), 0);
  EXPECT_EQ(indexedPoolRelease(pool, &pool.records[3]), 0) << "never taken";
  EXPECT_EQ(asserts.hitCount(), asserts.expected(3)) << "each is a caller's mistake";
  EXPECT_EQ(indexedPoolRelease(pool, static_cast<Record*>(nullptr)), 0);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(3)) << "null is refused quietly";
  EXPECT_EQ(pool.used, 1);
  EXPECT_EQ(pool.pointers[0], b);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(pool.pointers[i]->poolIndex, i) << "invariant";
}

// Debug and sanitizer builds stop at the mistake and say what it was.
TEST(IndexedPoolDeathTest, DoubleReleaseAbortsNamingTheMistake) {
  if (!pmAssertsEnabled) GTEST_SKIP() << "asserts are compiled out in this build; the release is refused quietly";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static IndexedPool<Record, 2> pool;
  indexedPoolInit(pool);
  Record* a = indexedPoolTake(pool);
  ASSERT_EQ(indexedPoolRelease(pool, a), 1);
  EXPECT_DEATH(indexedPoolRelease(pool, a), "assertion failed: .*released a pool record that is not in use");
}

TEST(IndexedPool, HeapFormTakesReleasesAndDestroys) {
  const int32_t chunks = heapChunks();
  HeapIndexedPool<Record> pool{};
  ASSERT_EQ(indexedPoolCreate(pool, 3), 1);
  Record* r[3];
  for (auto& x : r) ASSERT_NE(x = indexedPoolTake(pool), nullptr);
  EXPECT_EQ(indexedPoolTake(pool), nullptr);
  EXPECT_EQ(indexedPoolRelease(pool, r[1]), 1);
  {
    testsupport::ScopedAssertCounter asserts;
    EXPECT_EQ(indexedPoolRelease(pool, r[1]), 0);
    EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  }
  EXPECT_EQ(indexedPoolDestroy(pool), 1);
  EXPECT_EQ(pool.records, nullptr);
  EXPECT_EQ(pool.capacity, 0);
  EXPECT_EQ(heapChunks(), chunks);
  EXPECT_EQ(indexedPoolCreate(pool, 0), 0);
}

struct Node {
  int32_t id;
  ListLink link;
};

TEST(IntrusiveList, RemovesAtEveryPositionAndDrains) {
  Node nodes[4] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
  IntrusiveList list;
  intrusiveListInit(&list);
  for (auto& n : nodes) intrusiveListAppend(&list, &n.link);
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(intrusiveListRemove(&list, &nodes[1].link), &nodes[0].link) << "returns the link's prev";
  EXPECT_EQ(nodes[0].link.next, &nodes[2].link);
  EXPECT_EQ(nodes[2].link.prev, &nodes[0].link);
  EXPECT_EQ(intrusiveListRemove(&list, &nodes[3].link), &nodes[2].link);
  EXPECT_EQ(list.tail, &nodes[2].link);
  EXPECT_EQ(intrusiveListRemove(&list, &nodes[0].link), nullptr);
  EXPECT_EQ(list.head, &nodes[2].link);
  EXPECT_EQ(list.count, 1);
  intrusiveListRemove(&list, &nodes[2].link);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
  {
    testsupport::ScopedAssertCounter asserts;
    EXPECT_EQ(intrusiveListRemove(&list, &nodes[2].link), &nodes[2].link) << "empty list: the link comes back";
    EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  }

  static std::vector<ListLink*> drained;
  drained.clear();
  for (auto& n : nodes) intrusiveListAppend(&list, &n.link);
  intrusiveListDrain(&list, [](ListLink* l) { drained.push_back(l); });
  ASSERT_EQ(drained.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drained[i], &nodes[i].link);
  EXPECT_EQ(list.count, 0);
  for (auto& n : nodes) intrusiveListAppend(&list, &n.link);
  intrusiveListDrain(&list, nullptr);
  EXPECT_EQ(list.head, nullptr);
}

TEST(InlineArrays, ConstructionSetsTheDocumentedSlots) {
  InlineArray35 a;
  EXPECT_EQ(a.slots[0], -1);
  EXPECT_EQ(a.slots[1], -1);
  EXPECT_EQ(a.count, 0);
  InlineArray32 b;
  EXPECT_EQ(b.count, 0);
  int32_t words[2] = {7, 8};
  objClearFirstWord(words);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 8);
}

} // namespace
