// IndexedPool: release order, refused releases (which assert), the heap form.
#include <gtest/gtest.h>

#include "foundation/containers/indexed_pool.h"
#include "foundation/memory/allocator.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/assert_counter.h"

namespace {

// Takes records from fixed and heap-backed pools, gives them back, and checks the pointer table
// after each kind of release. Entries below used are handed out and the rest are free, so a
// release swaps the record with the last one in use and lowers used. Each record carries its own
// place in that table, which lets wrong releases be recognised. The heap test compares chunk
// counts before creation and after destruction.
int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

// The pool maintains poolIndex so that pointers[r->poolIndex] == r; code outside the pool must not
// change it.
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
  // The table goes from a, b, c to c, b, a with used at 2. The next take reads entry 2 and so
  // returns a.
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
  // Carries index 1, which lies inside the pool's range, so a range check against capacity alone
  // would not refuse it.
  Record outside{0, 1};
  EXPECT_EQ(indexedPoolRelease(pool, a), 1);
  // In builds with asserts, the first refused release would otherwise abort the test before the
  // remaining ones ran.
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
  // The threadsafe style runs the death test in a freshly started process, which repeats this test
  // from its beginning.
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
  // Releases the middle record, so the second release below comes from a record that was really in
  // use once.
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

} // namespace
