// Grid navigation: collecting a grid's table, the first grid child, and the move.

#include "ui/grid.h"

#include <algorithm>
#include <cstring>

#include "media/audio/audio_manager.h"
#include "ui/event.h"
#include "ui/focus.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace {

constexpr int32_t kGridPos = nameHash("gridPos");
constexpr int32_t kGridDisabled = nameHash("gridDisabled");
constexpr int32_t kDisabled = nameHash("disabled");
constexpr int32_t kGridMoveCueName = nameHash("gridMoveCueName");
constexpr int32_t kGridMoveEventName = nameHash("gridMoveEventName");

// The rows of this table are indexed by UiGridDirection, so they stand in the order left, right,
// down, up. The assert below checks how many there are, not their order; a swapped pair would
// compile and send a move to the wrong override and exit event.
struct DirectionNames {
  int32_t override;
  int32_t exitEvent;
};
constexpr DirectionNames kDirections[] = {
    {nameHash("gridOverrideLeft"), nameHash("onExitLeft")},
    {nameHash("gridOverrideRight"), nameHash("onExitRight")},
    {nameHash("gridOverrideDown"), nameHash("onExitDown")},
    {nameHash("gridOverrideUp"), nameHash("onExitUp")},
};
static_assert(sizeof kDirections / sizeof kDirections[0] == UI_GRID_UP + 1, "one row per UiGridDirection");

// Origins further out than this are moved in to it: the scores stay exact in 64 bits and
// no table cell is nearer than 990 cells from the clamp, so the order of cells hardly
// differs from that of the true origin.
constexpr int32_t kOriginLimit = 1024;

bool inTable(int32_t column, int32_t row) {
  return column >= 0 && column < UI_GRID_SIDE && row >= 0 && row < UI_GRID_SIDE;
}

// A column of -1 alone marks a widget as not in a grid. Other out-of-range positions, such as {40,
// 0} or {3, -2}, are left to inTable, which collect tests next to this.
bool stored(const ClWidget* k, int32_t column) { return column != -1 && k->hidden == 0; }

// N may contribute cells when no pointer-exclusive widget is set, N is it, or N lies
// below it. `inside` is true once the walk is below the exclusive widget.
bool mayContribute(const ClWidget* node, bool inside) {
  const ClWidget* exclusive = uiPointerExclusive;
  if (!exclusive || inside || node == exclusive) return true;
  // This matters at the start of a walk whose root already lies below the exclusive widget: inside
  // is still false there, and only this search finds out that the node counts.
  for (int32_t i = 0; i < exclusive->children.count; ++i) {
    if (uiIsInSubtree(node, exclusive->children.items[i])) return true;
  }
  return false;
}

void collect(UiGridTable* table, ClWidget* node, bool inside, int32_t* maxColumn, int32_t* maxRow) {
  // The answer is for the parent, not for k, so the exclusive widget's children are the first to
  // be stored and the exclusive widget itself is not.
  const bool contributes = mayContribute(node, inside);
  const bool below = contributes && uiPointerExclusive != nullptr;
  for (int32_t i = 0; i < node->children.count; ++i) {
    ClWidget* k = node->children.items[i];
    int32_t pos[2];
    k->getIntPairByHash(kGridPos, pos);
    if (contributes && stored(k, pos[0]) && inTable(pos[0], pos[1])) {
      // A widget is stored before its own descendants are walked, so a descendant with the same
      // position takes the cell over from it.
      table->cells[pos[0]][pos[1]] = k;
      *maxColumn = std::max(*maxColumn, pos[0]);
      *maxRow = std::max(*maxRow, pos[1]);
    }
    // The walk goes on through children that were not stored: cells may sit inside plain
    // containers, and the exclusive widget may lie deeper down.
    if (k->children.count > 0 && k->hidden == 0) collect(table, k, below, maxColumn, maxRow);
  }
}

// Accepts a null table and any position, so callers may pass a grid's table and an override
// unchecked. Visibility is read at the time of the move, while hidden was read when the table was
// built.
bool usable(const UiGridTable* table, int32_t column, int32_t row) {
  if (!table || !inTable(column, row)) return false;
  const ClWidget* w = table->cells[column][row];
  if (!w || w->getIntByHash(kGridDisabled) != 0 || !w->visible) return false;
  return uiExclusiveClickable.count == 0 || uiExclusiveClickableContains(w);
}

// Positions are tested for sign only, since nothing here indexes the table with them; search
// clamps them if they later serve as an origin.
bool qualifiesAsFirst(const ClWidget* w) {
  int32_t pos[2];
  w->getIntPairByHash(kGridPos, pos);
  return pos[0] >= 0 && pos[1] >= 0 && w->visible && w->getIntByHash(kDisabled) == 0 &&
         w->getIntByHash(kGridDisabled) == 0;
}

struct Found {
  bool any = false;
  int32_t column = 0, row = 0;
  int64_t d2 = 0, n = 1; // the best cosine, as d^2 / n (its sign is the direction's)
};

// A candidate at distance (dc, dr) along d replaces the best when its cosine is strictly
// better: d^2 / n against the best's, cross-multiplied so equal cosines compare equal.
void consider(const UiGridTable* table, Found& best, int32_t column, int32_t row, int64_t d, int64_t dc, int64_t dr) {
  // Never 0, because each loop in search starts at least one column or row away from the origin.
  // With the origin clamped, a distance is at most 1055 and the products below stay near 2.5e12.
  const int64_t n = dc * dc + dr * dr;
  // Moving right from (2,2), cell (3,2) scores 1/1 and (4,3) scores 4/5; 4 * 1 <= 1 * 5, so (4,3)
  // loses. Cell (5,2) scores 9/9, an equal cosine, and loses to the nearer one already found.
  // Squaring drops the sign, which is harmless as every candidate of one search lies on the same
  // side.
  if (best.any && d * d * best.n <= best.d2 * n) return;
  if (!usable(table, column, row)) return;
  best = Found{true, column, row, d * d, n};
}

Found search(const UiGridTable* table, int32_t direction, int32_t oc, int32_t orow) {
  Found best;
  if (!table) return best;
  oc = std::clamp(oc, -kOriginLimit, kOriginLimit);
  orow = std::clamp(orow, -kOriginLimit, kOriginLimit);
  const int32_t columns = std::clamp(table->columnCount, 0, UI_GRID_SIDE);
  const int32_t rows = std::clamp(table->rowCount, 0, UI_GRID_SIDE);
  switch (direction) {
    case UI_GRID_LEFT:
      // An origin beyond the table starts at its edge: with 5 columns, origin 40 starts at column
      // 4, while origin 3 starts at column 2.
      for (int32_t c = std::min(oc - 1, columns - 1); c >= 0; --c) {
        for (int32_t r = 0; r < rows; ++r) consider(table, best, c, r, c - oc, c - oc, r - orow);
      }
      break;
    case UI_GRID_RIGHT:
      for (int32_t c = std::max(oc + 1, 0); c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) consider(table, best, c, r, c - oc, c - oc, r - orow);
      }
      break;
    case UI_GRID_DOWN:
      for (int32_t c = 0; c < columns; ++c) {
        // Rows run away from the origin, so in the origin's own column the nearer row is met first
        // and keeps the tie. Down from (2,2), cells (1,3) and (3,3) both score 1/2 and column 1
        // wins.
        for (int32_t r = std::max(orow + 1, 0); r < rows; ++r) consider(table, best, c, r, r - orow, c - oc, r - orow);
      }
      break;
    case UI_GRID_UP:
      for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = std::min(orow - 1, rows - 1); r >= 0; --r) consider(table, best, c, r, r - orow, c - oc, r - orow);
      }
      break;
    default: break;
  }
  return best;
}

void playMoveSound(const ClWidget* chosen) {
  const bool cue = chosen->hasValueByHash(kGridMoveCueName);
  const bool event = chosen->hasValueByHash(kGridMoveEventName);
  if (cue) {
    const char* name = chosen->getStringByHash(kGridMoveCueName);
    ClAudioManager::playCue(name ? name : "");
  }
  if (event) {
    const char* name = chosen->getStringByHash(kGridMoveEventName);
    ClAudioManager::playEventOneShot(name ? name : "");
  }
  // The default sounds play only when neither value is present. A widget with just one of them
  // plays just that one.
  if (!cue && !event) {
    ClAudioManager::playCue("UIMove");
    ClAudioManager::playEventOneShot("UIMove");
  }
}

} // namespace

// Adds to the table without clearing it, so the caller must zero it first, as
// uiGridRegisterChildren does.
void uiGridCollect(UiGridTable* table, ClWidget* node, int32_t* maxColumn, int32_t* maxRow) {
  int32_t columns = 0, rows = 0;
  if (table && node) collect(table, node, false, &columns, &rows);
  if (maxColumn) *maxColumn = columns;
  if (maxRow) *maxRow = rows;
}

int32_t uiGridRegisterChildren(ClWidget* grid) {
  if (!grid) return 0;
  heapFree(HEAP_SYSTEM_SLOW, grid->gridTable);
  grid->gridTable = static_cast<UiGridTable*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiGridTable)));
  if (!grid->gridTable) return 0;
  // Null is what marks a cell as empty for usable.
  std::memset(static_cast<void*>(grid->gridTable), 0, sizeof(UiGridTable));
  int32_t columns = 0, rows = 0;
  uiGridCollect(grid->gridTable, grid, &columns, &rows);
  // Largest column 4 and row 2 give 5 x 3. A grid without cells gets 1 x 1, whose single null cell
  // usable rejects.
  grid->gridTable->columnCount = columns + 1;
  grid->gridTable->rowCount = rows + 1;
  return 1;
}

// Depth first: a child is tested before its descendants, and its whole subtree before the next
// sibling.
ClWidget* ClWidget::findFirstGridChild() {
  for (int32_t i = 0; i < children.count; ++i) {
    ClWidget* k = children.items[i];
    if (qualifiesAsFirst(k)) return k;
    if (ClWidget* below = k->findFirstGridChild()) return below;
  }
  return nullptr;
}

void uiGridMove(ClWidget* grid, int32_t direction, bool sound) {
  if (!grid || direction < UI_GRID_LEFT || direction > UI_GRID_UP) return;
  ClWidget* forwarder = uiForwardingStackAt(0);
  const UiFocusEntry* entry = forwarder ? uiFocusEntryOf(forwarder) : nullptr;
  ClWidget* chosen = nullptr;
  int32_t cell[2] = {-1, -1};
  int32_t source = UI_SOURCE_ANY;
  if (!entry) {
    chosen = grid->findFirstGridChild();
    if (!chosen && uiPointerExclusive) chosen = uiPointerExclusive->findFirstGridChild();
    if (!chosen) return;
    chosen->getIntPairByHash(kGridPos, cell);
  } else {
    // Focus moves for the same source the forwarder holds it for, so one player's move does not
    // take over another's entry.
    source = entry->inputSource;
    int32_t origin[2];
    forwarder->getIntPairByHash(kDirections[direction].override, origin);
    // A pair with a single -1, such as {-1, 3}, counts as set; it is never usable and so becomes
    // the search origin.
    const bool overridden = origin[0] != -1 || origin[1] != -1;
    if (overridden && usable(grid->gridTable, origin[0], origin[1])) {
      chosen = grid->gridTable->cells[origin[0]][origin[1]];
      cell[0] = origin[0];
      cell[1] = origin[1];
    } else {
      if (!overridden) forwarder->getIntPairByHash(kGridPos, origin);
      if (origin[0] == -1 && origin[1] == -1) {
        origin[0] = grid->lastGridColumn;
        origin[1] = grid->lastGridRow;
      }
      const Found best = search(grid->gridTable, direction, origin[0], origin[1]);
      if (!best.any) {
        // Leaves the remembered last cell as it was.
        grid->fireEvent(kDirections[direction].exitEvent);
        return;
      }
      chosen = grid->gridTable->cells[best.column][best.row];
      cell[0] = best.column;
      cell[1] = best.row;
    }
  }
  if (!chosen->visible) return;
  if (sound) playMoveSound(chosen);
  // The focus events run inside this call, so their handlers still see the grid's previous last
  // cell.
  uiSetFocus(chosen, source);
  grid->lastGridColumn = cell[0];
  grid->lastGridRow = cell[1];
}
