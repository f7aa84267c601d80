// The draw list's storage, for its own files and its tests. No promise to anyone else.
#pragma once

#include "render/draw_list.h"

struct DrawListState {
  DrawQuad quads[DRAW_LIST_CAPACITY];
  uint16_t layers[DRAW_LIST_CAPACITY];
  int32_t clipIds[DRAW_LIST_CAPACITY];
  int32_t count;
  int32_t currentClipId;
  // Entry numbers in sorted order (sortedCount of them, the count at the last sort), and
  // the radix sort's scratch.
  uint16_t order[DRAW_LIST_CAPACITY];
  int32_t sortedCount;
  uint16_t scratch[DRAW_LIST_CAPACITY];
  uint32_t keys[DRAW_LIST_CAPACITY];
};

DrawListState& drawListState();
// The count back to 0 and the clip id 0 (canvasSystemInit).
void drawListReset();
// Sorts the entries (fills order and sortedCount).
void drawListSort();
