/*
 * Keeps count, head and tail in step as links are added at the tail and taken out anywhere, with
 * draining built on repeated removal of the head.
 */
#include "foundation/containers/intrusive_list.h"

#include "foundation/debug/assert.h"

void intrusiveListInit(IntrusiveList* list) {
  list->count = 0;
  list->head = nullptr;
  list->tail = nullptr;
}

void intrusiveListAppend(IntrusiveList* list, ListLink* link) {
  link->next = nullptr;
  link->prev = list->tail;
  if (list->tail)
    list->tail->next = link;
  else
    list->head = link;
  list->tail = link;
  ++list->count;
}

ListLink* intrusiveListRemove(IntrusiveList* list, ListLink* link) {
  if (list->count == 0) {
    PM_ASSERT(false && "removed a link from an empty list");
    return link;
  }
  if (link->prev)
    link->prev->next = link->next;
  else
    list->head = link->next;
  if (link->next)
    link->next->prev = link->prev;
  else
    list->tail = link->prev;
  --list->count;
  return link->prev;
}

void intrusiveListDrain(IntrusiveList* list, void (*fn)(ListLink*)) {
  while (list->head) {
    ListLink* link = list->head;
    // Unlinking comes before fn runs because fn may destroy the element; the next pass reads
    // list->head afresh and not link.
    intrusiveListRemove(list, link);
    if (fn) fn(link);
  }
}
