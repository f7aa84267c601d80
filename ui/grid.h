// Grid navigation: a grid widget collects its descendants that carry a cell position
// into a 32 x 32 table; the focused button forwards its direction events to the grid
// (systemForwardEventToParent), whose handlers move focus to the best cell in the
// direction of the move and play the move sound.
//
// Values read: "gridPos" {column, row} ({-1, -1} or missing: not in a grid);
// "gridOverrideLeft/Right/Up/Down" (a fixed target cell; {-1, -1} or missing: none);
// "gridDisabled" and "disabled"; "gridMoveCueName" and "gridMoveEventName" (texts).
//
// A move of grid G in direction D (uiGridMove):
//  1. C = element 0 of the forwarding stack (the widget that started the chain), E its
//     focus entry. Without C or E: G's first grid child (findFirstGridChild), or when G
//     has none the pointer-exclusive widget's; focus source 16; G remembers the chosen
//     widget's own "gridPos".
//  2. C's override for D, when set and its cell usable, is chosen. A set but unusable
//     override is the search origin; without one, C's "gridPos"; an origin of {-1, -1}
//     is G's last cell.
//  3. Every usable cell strictly on D's side of the origin is scored by the cosine of its
//     direction; the best wins, ties to the first in search order (left/right: the
//     nearer column, then the lower row; down/up: the lower column, then the nearer
//     row). Search ranges are clamped to the table, so an origin or override outside
//     0..31 never reads outside it, and cosines are compared exactly.
//  4. No cell: onExitLeft/Right/Down/Up fires on G.
//  5. The chosen widget, when visible, gets the move sound (unless the flag is off) and
//     focus for E's source; G remembers its cell.
// A cell is usable when it holds a widget whose "gridDisabled" is 0, that is visible,
// and that the exclusive-clickable list (when not empty) contains.
//
// Main thread only.
#pragma once

#include <cstdint>

class ClWidget;

constexpr int32_t UI_GRID_SIDE = 32;

// Heap 4, owned by the grid widget (ClWidget::gridTable); freed by its uninit.
struct UiGridTable {
  ClWidget* cells[UI_GRID_SIDE][UI_GRID_SIDE]; // [column][row]
  int32_t columnCount;                         // largest registered column + 1
  int32_t rowCount;
};

enum UiGridDirection : int32_t {
  UI_GRID_LEFT = 0,
  UI_GRID_RIGHT = 1,
  UI_GRID_DOWN = 2,
  UI_GRID_UP = 3,
};

// Fills table with node's descendants (a later widget in a cell replaces an earlier
// one; hidden widgets and their subtrees are skipped; with a pointer-exclusive widget
// set, only widgets of its subtree are stored). The largest column and row stored, in
// maxColumn and maxRow (0 when none).
void uiGridCollect(UiGridTable* table, ClWidget* node, int32_t* maxColumn, int32_t* maxRow);
// Frees grid's table and builds a new one (systemGridRegisterChildren). 1, or 0 when
// heap 4 has no room (grid then has no table).
int32_t uiGridRegisterChildren(ClWidget* grid);
// A move of grid in direction; sound plays the move sound.
void uiGridMove(ClWidget* grid, int32_t direction, bool sound);
