// The inline arrays' construction and the shared first-word destructor body.
#include <gtest/gtest.h>

#include "foundation/containers/grow_array.h"
#include "foundation/containers/inline_array.h"

namespace {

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
