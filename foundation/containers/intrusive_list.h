// IntrusiveList: a doubly linked list whose links live inside the elements.
//  - The owner embeds a ListLink in each element and links it in with
//    intrusiveListAppend; removal leaves the removed link's own fields as they were.
//  - No locking; the list never allocates.
//  - Results: intrusiveListRemove gives the removed link's prev (null at the head); the
//    other calls return nothing.
#pragma once

#include <cstdint>

struct ListLink {
  ListLink* next;
  ListLink* prev;
};

struct IntrusiveList {
  int32_t count;
  ListLink* head;
  ListLink* tail;
};

// head, tail and count = 0.
void intrusiveListInit(IntrusiveList* list);
// Links `link` in at the tail.
void intrusiveListAppend(IntrusiveList* list, ListLink* link);
// Unlinks `link` (which must be in `list`) and returns its prev. On an empty list the
// link is returned unchanged and nothing happens (a caller's mistake: asserts).
ListLink* intrusiveListRemove(IntrusiveList* list, ListLink* link);
// Unlinks the head until the list is empty, calling fn(link) after each when fn is not
// null (fn may destroy the element).
void intrusiveListDrain(IntrusiveList* list, void (*fn)(ListLink*));
