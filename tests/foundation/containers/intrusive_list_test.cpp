// IntrusiveList: removal at every position, the empty-list refusal, draining.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/intrusive_list.h"
#include "tests/support/assert_counter.h"

namespace {

// Links four nodes into an IntrusiveList and removes them from the middle, the tail, the head and
// finally as the only one left, checking neighbours and ends on the way. It then removes from the
// empty list and drains a refilled one. The list works on the ListLink inside each node, so the
// nodes must outlive their stay in it.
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
  // The head has no predecessor, so the returned prev is null here.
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

  // Static so that the lambda can reach it without a capture; cleared because a repeated run in
  // the same process would find the old entries.
  static std::vector<ListLink*> drained;
  drained.clear();
  for (auto& n : nodes) intrusiveListAppend(&list, &n.link);
  intrusiveListDrain(&list, [](ListLink* l) { drained.push_back(l); });
  ASSERT_EQ(drained.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drained[i], &nodes[i].link);
  EXPECT_EQ(list.count, 0);
  for (auto& n : nodes) intrusiveListAppend(&list, &n.link);
  // Without a callback, the drain still has to empty the list.
  intrusiveListDrain(&list, nullptr);
  EXPECT_EQ(list.head, nullptr);
}

} // namespace
