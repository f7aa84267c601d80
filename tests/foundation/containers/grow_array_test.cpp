// GrowArray: doubling from 8, pushes onto a constructed array, a failed grow.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/containers/grow_array.h"
#include "foundation/memory/allocator.h"
#include "tests/foundation/memory_environment.h"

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
  // The pushed array owns its block: free gives it back (it once kept it for ever, so
  // every data tree node with children leaked its child list).
  EXPECT_EQ(a.initialised, 1);
  EXPECT_EQ(growArrayFree(&a), 1);
  EXPECT_EQ(heapChunks(), chunks);
}

// A push that gives a constructed array its block makes it freeable (data-tree children
// leaked before).
TEST(GrowArray, FreeReturnsTheBlockAPushGaveAConstructedArray) {
  const int32_t chunks = heapChunks();
  GrowArray<int32_t> a;
  growArrayConstruct(&a);
  for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(growArrayPush(&a, i), 1);
  EXPECT_EQ(growArrayFree(&a), 1);
  EXPECT_EQ(a.data, nullptr);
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

} // namespace
