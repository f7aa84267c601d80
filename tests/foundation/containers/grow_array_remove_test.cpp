// GrowArray remove-first and remove-at against a std::vector model: order kept, ends
// right, block kept, and out-of-range indexes refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/containers/grow_array.h"
#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"

namespace {

// Runs the same pushes and removals on a GrowArray and a std::vector, then has expectSame compare
// them element by element. Records are built from one key, so a misplaced or half-moved element
// shows up as a mismatch. One test mixes random operations, the parameterised one removes a single
// element per row and also compares block address and capacity, and the last passes bad indexes
// while a counting assert handler is installed. The fixture starts the heap before each test and
// shuts it down afterwards, so arrays are freed inside the test body.
struct Record {
  int32_t key;
  float weight;
  char tag[7]; // an odd size, so a wrong element size in the move shows
};

// Compares field by field because the 15 bytes of fields are followed by padding, which a memcmp
// of the whole struct would also read.
bool operator==(const Record& a, const Record& b) {
  return a.key == b.key && a.weight == b.weight && std::memcmp(a.tag, b.tag, sizeof a.tag) == 0;
}

// Derives each field from the key: key 25 gives weight 12.5 and a tag that starts 'z', 'a', 'b',
// since (25 + 1) % 26 wraps to 0.
Record recordOf(int32_t key) {
  Record r{};
  r.key = key;
  r.weight = static_cast<float>(key) * 0.5f;
  for (int i = 0; i < 7; ++i) r.tag[i] = static_cast<char>('a' + (key + i) % 26);
  return r;
}

class GrowArrayRemove : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(memStartUp(16u << 20, 1u << 20), 1); }
  void TearDown() override { memShutDown(); }

  static void expectSame(const GrowArray<Record>& a, const std::vector<Record>& model) {
    // The count is asserted first because the loop below indexes a.data by the model's size.
    ASSERT_EQ(a.count, static_cast<int32_t>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) ASSERT_TRUE(a.data[i] == model[i]) << "element " << i;
    if (model.empty()) {
      EXPECT_EQ(a.first, nullptr);
      EXPECT_EQ(a.last, nullptr);
    } else {
      EXPECT_EQ(a.first, a.data);
      EXPECT_EQ(a.last, a.data + a.count - 1);
    }
  }
};

TEST_F(GrowArrayRemove, MatchesAVectorModelUnderRandomPushesAndRemoves) {
  GrowArray<Record> a;
  growArrayConstruct(&a);
  std::vector<Record> model;
  std::mt19937 rng(20240611);
  int32_t next = 0;
  for (int step = 0; step < 5000; ++step) {
    const uint32_t op = rng() % 10;
    // An empty model forces a push, so the removals below have an element to take and rng() %
    // model.size() does not divide by zero.
    if (op < 5 || model.empty()) {
      const Record r = recordOf(next++);
      ASSERT_EQ(growArrayPush(&a, r), 1);
      model.push_back(r);
    } else if (op < 7) {
      ASSERT_EQ(growArrayRemoveFirst(&a), 1);
      model.erase(model.begin());
    } else {
      const int32_t i = static_cast<int32_t>(rng() % model.size());
      ASSERT_EQ(growArrayRemoveAt(&a, i), 1);
      model.erase(model.begin() + i);
    }
    expectSame(a, model);
  }
  growArrayFree(&a);
}

struct RemoveRow {
  const char* name;
  int32_t count;
  int32_t index;
};

class GrowArrayRemoveAt : public GrowArrayRemove, public testing::WithParamInterface<RemoveRow> {};

TEST_P(GrowArrayRemoveAt, EachPositionKeepsTheRestInOrderAndTheBlock) {
  const RemoveRow& row = GetParam();
  GrowArray<Record> a;
  ASSERT_EQ(growArrayInit(&a), 1);
  std::vector<Record> model;
  for (int32_t k = 0; k < row.count; ++k) {
    growArrayPush(&a, recordOf(k));
    model.push_back(recordOf(k));
  }
  // Taken after the pushes, since growth may move the block; from here on only the removal could
  // change it.
  Record* block = a.data;
  const int32_t capacity = a.capacity;
  ASSERT_EQ(growArrayRemoveAt(&a, row.index), 1);
  model.erase(model.begin() + row.index);
  expectSame(a, model);
  EXPECT_EQ(a.data, block) << "removing never reallocates";
  EXPECT_EQ(a.capacity, capacity);
  growArrayFree(&a);
}

// Counts sit around the doubling steps: 8 fills the first block exactly, and 17 is one past the
// second capacity of 16.
INSTANTIATE_TEST_SUITE_P(Positions, GrowArrayRemoveAt,
                         testing::Values(RemoveRow{"only", 1, 0}, RemoveRow{"first_of_two", 2, 0},
                                         RemoveRow{"last_of_two", 2, 1}, RemoveRow{"middle", 9, 4},
                                         RemoveRow{"last_of_full_block", 8, 7}, RemoveRow{"first_after_growth", 17, 0},
                                         RemoveRow{"last_after_growth", 17, 16}),
                         [](const testing::TestParamInfo<RemoveRow>& i) { return std::string(i.param.name); });

int gHits = 0;
void countHit(const char*, const char*, int) { ++gHits; }

TEST_F(GrowArrayRemove, OutOfRangeIndexesAndEmptyArraysChangeNothing) {
  GrowArray<Record> a;
  growArrayConstruct(&a);
  EXPECT_EQ(growArrayRemoveFirst(&a), 0) << "an empty array is no mistake for remove-first";
  for (int32_t k = 0; k < 3; ++k) growArrayPush(&a, recordOf(k));
  const std::vector<Record> model{recordOf(0), recordOf(1), recordOf(2)};
  gHits = 0;
  // Installed after the empty remove-first, so only the three bad indexes below can add to gHits.
  const PmAssertHandler before = pmAssertSetHandler(countHit);
  EXPECT_EQ(growArrayRemoveAt(&a, 3), 0);
  EXPECT_EQ(growArrayRemoveAt(&a, -1), 0);
  EXPECT_EQ(growArrayRemoveAt(&a, INT32_MAX), 0);
  pmAssertSetHandler(before);
  EXPECT_EQ(gHits, pmAssertsEnabled ? 3 : 0);
  expectSame(a, model);
  growArrayFree(&a);
}

} // namespace
