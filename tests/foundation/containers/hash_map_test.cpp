// HashMap and GrowHashMap: documented probe behaviour, a model-based run against
// std::unordered_multimap, and the bounds that keep full maps from looping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "foundation/containers/hash_map.h"
#include "foundation/memory/allocator.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Exercises HashMap, whose capacity is fixed, and GrowHashMap, which doubles, first with
// hand-picked keys whose slots can be worked out and then with long random runs against a
// multimap. Stored values are small integers cast to pointers by value(); they are compared and
// not dereferenced. The FixedMap tests share one map member that TearDown frees, while the model
// runs reach either map type through MapOps. Several tests rely on a key starting at key &
// (capacity - 1) and probing downward.
void* value(intptr_t v) { return reinterpret_cast<void*>(v); }

// TearDown frees the map even when a test has already freed it or its last init was refused, so
// hashMapFree has to accept both states.
class FixedMap : public testing::Test {
protected:
  void TearDown() override { hashMapFree(&map); }
  HashMap map{};
};

// With capacity 8, both 5 and 13 start at slot 5 (13 & 7 = 5), so 13 lands in slot 4. Once 5 is
// gone, a lookup of 13 would stop at an empty slot 5, which is why removal has to move 13 up.
TEST_F(FixedMap, SharedStartSlotCollidesDownwardAndMovesUpOnRemoval) {
  ASSERT_EQ(hashMapInit(&map, 8), 1);
  ASSERT_EQ(hashMapInsert(&map, 5, value(1)), 1);
  ASSERT_EQ(hashMapInsert(&map, 5 + 8, value(2)), 1);
  EXPECT_EQ(map.slots[5], 5);
  EXPECT_EQ(map.slots[4], 13) << "the second key goes to the slot below";
  EXPECT_EQ(hashMapRemove(&map, 5), value(1));
  EXPECT_EQ(map.slots[5], 13) << "removal moves it up into the freed start slot";
  EXPECT_EQ(map.slots[4], 0);
  EXPECT_EQ(hashMapFind(&map, 13), value(2));
  EXPECT_EQ(hashMapFind(&map, 5), nullptr);
  EXPECT_EQ(map.count, 1);
}

// Keys 8 and 16 both start at slot 0, and the step below slot 0 is slot 7. Key -8 also starts at
// 0, passes 8 and 16, and ends at the empty slot 6.
TEST_F(FixedMap, StartSlotZeroWrapsToTheLastSlot) {
  ASSERT_EQ(hashMapInit(&map, 8), 1);
  hashMapInsert(&map, 8, value(1));
  hashMapInsert(&map, 16, value(2));
  EXPECT_EQ(map.slots[0], 8);
  EXPECT_EQ(map.slots[7], 16);
  EXPECT_EQ(hashMapFind(&map, 16), value(2));
  EXPECT_EQ(hashMapFind(&map, -8), nullptr) << "negative keys start at key & 7 as well";
}

// Keys 3, 2 and 1 take their own slots and leave slot 0 free. Key 4 starts at that free slot and
// is still refused, because a probe for an absent key needs an empty slot to stop at. Key 7, for
// instance, walks slots 3, 2, 1 and ends at 0.
TEST_F(FixedMap, RefusesTheInsertThatWouldFillIt) {
  ASSERT_EQ(hashMapInit(&map, 4), 1);
  EXPECT_EQ(hashMapInsert(&map, 3, value(1)), 1);
  EXPECT_EQ(hashMapInsert(&map, 2, value(2)), 1);
  EXPECT_EQ(hashMapInsert(&map, 1, value(3)), 1);
  EXPECT_EQ(hashMapInsert(&map, 4, value(4)), 0) << "the last empty slot is kept";
  EXPECT_EQ(map.count, 3);
  // Absent keys starting anywhere end at the one empty slot.
  for (int32_t key : {17, 5, 9, 6, 7, 100}) EXPECT_EQ(hashMapFind(&map, key), nullptr) << key;
  // 21 & 3 is 1, so the removal passes key 1 and ends at empty slot 0, leaving the count alone.
  EXPECT_EQ(hashMapRemove(&map, 21), nullptr);
  EXPECT_EQ(map.count, 3);
}

// A slot holding 0 means empty, so a stored key 0 could not be told from a free slot.
TEST_F(FixedMap, KeyZeroIsNeverStored) {
  ASSERT_EQ(hashMapInit(&map, 8), 1);
  EXPECT_EQ(hashMapInsert(&map, 0, value(1)), 0);
  EXPECT_EQ(hashMapInsertByName(&map, "", value(1)), 0) << "the empty name hashes to 0";
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(hashMapFind(&map, 0), nullptr);
  EXPECT_EQ(hashMapRemove(&map, 0), nullptr);
}

TEST_F(FixedMap, NamesAreFoundCaseFolded) {
  ASSERT_EQ(hashMapInit(&map, 16), 1);
  EXPECT_EQ(hashMapInsertByName(&map, "FULLSCREEN", value(7)), 1);
  EXPECT_EQ(hashMapFindByName(&map, "fullscreen"), value(7));
  EXPECT_EQ(hashMapFindByName(&map, "RES_X"), nullptr);
}

// Both entries start at slot 3, and the second goes to slot 2. Removing takes slot 3 first and
// moves the other up, so the older value comes out before the newer one.
TEST_F(FixedMap, DuplicatesAreKeptAndFoundInProbeOrder) {
  ASSERT_EQ(hashMapInit(&map, 8), 1);
  hashMapInsert(&map, 3, value(1));
  hashMapInsert(&map, 3, value(2));
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(hashMapFind(&map, 3), value(1));
  EXPECT_EQ(hashMapRemove(&map, 3), value(1));
  EXPECT_EQ(hashMapFind(&map, 3), value(2));
}

// Covers zero, a negative, two sizes that are not powers of two, and one above the maximum. After
// a refused init the map must still answer insert, find and remove without storing anything.
TEST_F(FixedMap, RefusedCapacitiesAndInertMaps) {
  for (int32_t capacity : {0, -4, 3, 12, HASH_MAP_MAX_CAPACITY * 2}) {
    EXPECT_EQ(hashMapInit(&map, capacity), 0) << capacity;
    EXPECT_EQ(hashMapInsert(&map, 1, value(1)), 0);
    EXPECT_EQ(hashMapFind(&map, 1), nullptr);
    EXPECT_EQ(hashMapRemove(&map, 1), nullptr);
    hashMapFree(&map);
  }
  HashMap never{};
  EXPECT_EQ(hashMapRemove(&never, 5), nullptr) << "null slots";
}

TEST_F(FixedMap, FreeReturnsTheBlock) {
  HeapStats before{}, after{};
  heapGetStats(HEAP_SYSTEM_SLOW, &before);
  ASSERT_EQ(hashMapInit(&map, 256), 1);
  hashMapFree(&map);
  heapGetStats(HEAP_SYSTEM_SLOW, &after);
  EXPECT_EQ(after.usedChunks, before.usedChunks);
  EXPECT_EQ(map.slots, nullptr);
  EXPECT_EQ(map.capacity, 0);
  EXPECT_EQ(map.allocated, 1) << "allocated keeps its value";
}

// Random inserts, finds and removals over a small key range (collisions, negative keys,
// clusters that wrap past slot 0), checked against a multimap after every step.
template <typename Map>
struct MapOps;

// Gives both map types the same static names, so runAgainstModel can be written once and pick the
// functions from its template argument.
template <>
struct MapOps<HashMap> {
  static int32_t init(HashMap* m, int32_t c) { return hashMapInit(m, c); }
  static int32_t insert(HashMap* m, int32_t k, void* v) { return hashMapInsert(m, k, v); }
  static void* find(const HashMap* m, int32_t k) { return hashMapFind(m, k); }
  static void* remove(HashMap* m, int32_t k) { return hashMapRemove(m, k); }
  static void free(HashMap* m) { hashMapFree(m); }
  static int32_t count(const HashMap* m) { return m->count; }
};

template <>
struct MapOps<GrowHashMap> {
  static int32_t init(GrowHashMap* m, int32_t c) { return growHashMapInit(m, c); }
  static int32_t insert(GrowHashMap* m, int32_t k, void* v) { return growHashMapInsert(m, k, v); }
  static void* find(const GrowHashMap* m, int32_t k) { return growHashMapFind(m, k); }
  static void* remove(GrowHashMap* m, int32_t k) { return growHashMapRemove(m, k); }
  static void free(GrowHashMap* m) { growHashMapFree(m); }
  static int32_t count(const GrowHashMap* m) { return m->count; }
};

// Applies 10000 random operations to map and model and compares them after each one. About half
// are inserts, three in ten removals and two in ten finds. With fixed set, inserts are expected to
// fail once the map holds capacity - 1 entries; without it, only key 0 is expected to be refused.
template <typename Map>
void runAgainstModel(int32_t capacity, bool fixed, uint32_t seed) {
  using Ops = MapOps<Map>;
  Map map{};
  ASSERT_EQ(Ops::init(&map, capacity), 1);
  std::unordered_multimap<int32_t, intptr_t> model;
  std::mt19937 rng(seed);
  intptr_t nextValue = 1;
  // Yields -80 to 80, which includes the refused key 0 and gives many repeats over 10000
  // operations.
  auto randomKey = [&] { return static_cast<int32_t>(rng() % 161) - 80; };
  for (int op = 0; op < 10000; ++op) {
    const int32_t key = randomKey();
    const uint32_t what = rng() % 10;
    if (what < 5) {
      // At capacity 16 the fifteenth entry is accepted and the sixteenth refused.
      const bool shouldStore = key != 0 && (!fixed || static_cast<int32_t>(model.size()) < capacity - 1);
      const int32_t stored = Ops::insert(&map, key, value(nextValue));
      ASSERT_EQ(stored, shouldStore ? 1 : 0) << "op " << op << " key " << key;
      if (stored) model.emplace(key, nextValue);
      // Advances even after a refused insert, so each value is used at most once; starting from 1
      // keeps a stored value distinct from the null that means absent.
      ++nextValue;
    } else if (what < 8) {
      void* expected = Ops::find(&map, key);
      void* removed = Ops::remove(&map, key);
      ASSERT_EQ(removed, expected) << "remove takes the entry find sees first";
      auto [lo, hi] = model.equal_range(key);
      if (lo == hi) {
        ASSERT_EQ(removed, nullptr) << "op " << op;
      } else {
        // The multimap does not follow probe order, so the entry to erase is found by its value,
        // which is unique among duplicates of a key.
        auto it = std::find_if(lo, hi, [&](const auto& e) { return value(e.second) == removed; });
        ASSERT_NE(it, hi) << "removed a value the model does not hold for key " << key;
        model.erase(it);
      }
    } else {
      void* found = Ops::find(&map, key);
      auto [lo, hi] = model.equal_range(key);
      if (lo == hi)
        ASSERT_EQ(found, nullptr);
      else
        ASSERT_TRUE(std::any_of(lo, hi, [&](const auto& e) { return value(e.second) == found; })) << key;
    }
    ASSERT_EQ(Ops::count(&map), static_cast<int32_t>(model.size()));
    // Looks up every key still in the model, which catches an entry cut off from its start slot by
    // an earlier removal even if the random finds miss it.
    if (op % 64 == 0) {
      for (const auto& [k, v] : model) ASSERT_NE(Ops::find(&map, k), nullptr) << "lost key " << k << " at op " << op;
    }
  }
  Ops::free(&map);
}

TEST(HashMapModel, FixedMapMatchesAMultimap) {
  runAgainstModel<HashMap>(64, true, 1);
  runAgainstModel<HashMap>(16, true, 2); // runs full most of the time
}

// Starting from capacity 2 makes the map double repeatedly while removals and duplicates are mixed
// in.
TEST(HashMapModel, GrowMapMatchesAMultimap) { runAgainstModel<GrowHashMap>(2, false, 3); }

TEST(GrowMap, DoublesOnTheInsertPastItsCapacity) {
  GrowHashMap map{};
  ASSERT_EQ(growHashMapInit(&map, 2), 1);
  EXPECT_EQ(map.heapIndex, HEAP_SYSTEM_SLOW);
  growHashMapInsert(&map, 10, value(1));
  growHashMapInsert(&map, 11, value(2));
  EXPECT_EQ(map.growAt, 2) << "a GrowHashMap holds its full capacity before it doubles";
  // Full: absent keys and removals of absent keys must still end.
  EXPECT_EQ(growHashMapFind(&map, 12), nullptr);
  EXPECT_EQ(growHashMapRemove(&map, 12), nullptr);
  growHashMapInsert(&map, 12, value(3));
  EXPECT_EQ(map.growAt, 4);
  EXPECT_EQ(map.slotWords, 8);
  EXPECT_EQ(map.count, 3);
  // The values follow from the key: 10 maps to 1, 11 to 2 and 12 to 3, so entries stored before
  // the doubling must have kept their values.
  for (intptr_t k = 10; k <= 12; ++k) EXPECT_EQ(growHashMapFind(&map, static_cast<int32_t>(k)), value(k - 9));
  growHashMapFree(&map);
}

// The fifth insert passes growAt 4 and needs a larger block. When that is refused, the insert must
// return 0 with the four old entries still reachable. The heap index is put back before the retry
// and the free.
TEST(GrowMap, FailedGrowKeepsTheOldMap) {
  GrowHashMap map{};
  ASSERT_EQ(growHashMapInit(&map, 4), 1);
  for (int32_t k = 1; k <= 4; ++k) ASSERT_EQ(growHashMapInsert(&map, k, value(k)), 1);
  map.heapIndex = 9; // an unregistered heap: the doubled block is refused
  EXPECT_EQ(growHashMapInsert(&map, 5, value(5)), 0);
  map.heapIndex = HEAP_SYSTEM_SLOW;
  EXPECT_EQ(map.growAt, 4);
  EXPECT_EQ(map.count, 4);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(growHashMapFind(&map, k), value(k));
  EXPECT_EQ(growHashMapInsert(&map, 5, value(5)), 1) << "grows once memory is there";
  growHashMapFree(&map);
}

} // namespace
