// Pointer detectors: the pool, the screen grid, the hit lists, the pointers, and the
// enter and leave events uiTick fires from them.
//
// Invariants:
//  - A detector in use is in every grid cell its rectangle covers (column(x0)..
//    column(x1) x row(y0)..row(y1)), once each, and in no other cell.
//  - A cell's first `count` entries are its detectors, in the order the hit test visits
//    them; removal moves the cell's last entry into the gap.
//  - The hit, entered and left lists hold only detectors in use: destroying a detector
//    takes it out of all of them.

#include "ui/pointer.h"

#include <cmath>
#include <cstring>

#include "foundation/containers/indexed_pool.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "ui/event.h"
#include "ui/focus.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

UiPointer uiPointers[2] = {};
int32_t uiPointerInputOff = 0;
float uiPointerSavedPosition[2] = {0.0f, 0.0f};
int32_t uiDetectorDebugDisplay = 0;

namespace {

constexpr int32_t kOnGetPointer = nameHash("onGetPointer");
constexpr int32_t kOnLosePointer = nameHash("onLosePointer");

struct DetectorCell {
  PointerDetector* detectors[UI_DETECTOR_COUNT];
  int32_t count;
};

struct HitList {
  PointerHit hits[UI_DETECTOR_COUNT];
  int32_t count;
};

IndexedPool<PointerDetector, UI_DETECTOR_COUNT> g_pool{};
bool g_poolReady = false;
DetectorCell g_grid[UI_DETECTOR_GRID_CELLS];
HitList g_hitLists[2];
int32_t g_currentHits = 0;
HitList g_entered;
HitList g_left;
uint32_t g_mark = 0;
char g_pointerImage[WIDGET_TEXT_CHARS] = {0};

// The position of the entered or left list uiTick is firing from (-1 when none), moved
// back when a fired event destroys a detector listed before it.
int32_t g_enteredCursor = -1;
int32_t g_leftCursor = -1;

int32_t cellIndex(int32_t column, int32_t row) { return column * UI_DETECTOR_GRID_SIDE + row; }

void gridInsert(PointerDetector* d) {
  const int32_t c0 = uiDetectorCellOf(d->x0), c1 = uiDetectorCellOf(d->x1);
  const int32_t r0 = uiDetectorCellOf(d->y0), r1 = uiDetectorCellOf(d->y1);
  for (int32_t c = c0; c <= c1; ++c) {
    for (int32_t r = r0; r <= r1; ++r) {
      DetectorCell& cell = g_grid[cellIndex(c, r)];
      // Never full: a cell holds each of the 256 detectors at most once.
      if (cell.count < UI_DETECTOR_COUNT) cell.detectors[cell.count++] = d;
    }
  }
}

void gridRemove(const PointerDetector* d) {
  const int32_t c0 = uiDetectorCellOf(d->x0), c1 = uiDetectorCellOf(d->x1);
  const int32_t r0 = uiDetectorCellOf(d->y0), r1 = uiDetectorCellOf(d->y1);
  for (int32_t c = c0; c <= c1; ++c) {
    for (int32_t r = r0; r <= r1; ++r) {
      DetectorCell& cell = g_grid[cellIndex(c, r)];
      for (int32_t i = 0; i < cell.count; ++i) {
        if (cell.detectors[i] != d) continue;
        cell.detectors[i] = cell.detectors[--cell.count];
        break;
      }
    }
  }
}

// Removes every entry of d from list, keeping the order; moves *cursor back by the
// entries removed at or before it.
void listRemove(HitList& list, const PointerDetector* d, int32_t* cursor) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.hits[i].detector == d) {
      if (cursor && i <= *cursor) --*cursor;
      continue;
    }
    list.hits[kept++] = list.hits[i];
  }
  list.count = kept;
}

bool inUse(const PointerDetector* d) {
  if (!g_poolReady || !d) return false;
  const auto base = reinterpret_cast<uintptr_t>(&g_pool.records[0]);
  const auto at = reinterpret_cast<uintptr_t>(d);
  if (at < base || at >= base + sizeof g_pool.records || (at - base) % sizeof(PointerDetector) != 0) return false;
  const int32_t position = d->poolIndex;
  return position >= 0 && position < g_pool.used && g_pool.pointers[position] == d;
}

// One axis of a pointer: the change since the last device value moves the position, or
// adds to the locked move while the axis is locked.
void moveAxis(float raw, float& lastRaw, float& position, float& lockedMove, int32_t locked) {
  if (!std::isfinite(raw)) return;
  const float change = raw - lastRaw;
  lastRaw = raw;
  if (locked) {
    lockedMove += change;
  } else {
    position += change;
  }
}

bool pointerAllowed(const ClWidget* owner) {
  const ClWidget* exclusive = uiPointerExclusive;
  if (!exclusive || owner == exclusive) return true;
  for (int32_t i = 0; i < exclusive->children.count; ++i) {
    if (uiIsInSubtree(owner, exclusive->children.items[i])) return true;
  }
  return false;
}

} // namespace

// [SECTION] Start-up and shut-down

void uiDetectorsReset() {
  indexedPoolInit(g_pool);
  for (PointerDetector& d : g_pool.records) {
    const int32_t index = d.poolIndex;
    d = PointerDetector{};
    d.poolIndex = index;
  }
  g_poolReady = true;
  for (DetectorCell& cell : g_grid) cell.count = 0;
  g_hitLists[0].count = 0;
  g_hitLists[1].count = 0;
  g_currentHits = 0;
  g_entered.count = 0;
  g_left.count = 0;
  g_enteredCursor = -1;
  g_leftCursor = -1;
  uiPointers[0] = UiPointer{};
  uiPointers[1] = UiPointer{};
  uiPointerSavedPosition[0] = uiPointerSavedPosition[1] = 0.0f;
}

void uiDetectorsReleaseAll() {
  if (!g_poolReady) return;
  while (g_pool.used > 0) uiDetectorDestroy(g_pool.pointers[g_pool.used - 1]);
  g_poolReady = false;
}

// [SECTION] Detectors

int32_t uiDetectorCellOf(float v) {
  float cell = v * static_cast<float>(UI_DETECTOR_GRID_SIDE);
  if (!(cell >= 0.0f)) return 0; // negative or NaN
  if (cell >= static_cast<float>(UI_DETECTOR_GRID_SIDE - 1)) return UI_DETECTOR_GRID_SIDE - 1;
  return static_cast<int32_t>(cell);
}

PointerDetector* uiDetectorCreate(ClWidget* owner, float x0, float y0, float x1, float y1, int32_t muteEnterLeave) {
  if (!g_poolReady) return nullptr;
  PointerDetector* d = indexedPoolTake(g_pool);
  if (!d) return nullptr;
  d->muteEnterLeave = muteEnterLeave;
  d->inputSource = UI_DETECTOR_SOURCE_ANY;
  d->owner = owner;
  d->x0 = x0;
  d->y0 = y0;
  d->x1 = x1;
  d->y1 = y1;
  d->previousMark = 0;
  d->currentMark = 0;
  gridInsert(d);
  return d;
}

void uiDetectorDestroy(PointerDetector* detector) {
  if (!inUse(detector)) return;
  gridRemove(detector);
  listRemove(g_hitLists[0], detector, nullptr);
  listRemove(g_hitLists[1], detector, nullptr);
  listRemove(g_left, detector, &g_leftCursor);
  listRemove(g_entered, detector, &g_enteredCursor);
  indexedPoolRelease(g_pool, detector);
}

int32_t uiDetectorsUsed() { return g_poolReady ? g_pool.used : 0; }

PointerDetector* uiDetectorAt(int32_t index) {
  return g_poolReady && index >= 0 && index < g_pool.used ? g_pool.pointers[index] : nullptr;
}

int32_t uiDetectorCellCount(int32_t column, int32_t row) {
  if (column < 0 || column >= UI_DETECTOR_GRID_SIDE || row < 0 || row >= UI_DETECTOR_GRID_SIDE) return 0;
  return g_grid[cellIndex(column, row)].count;
}

// [SECTION] Per frame

void uiPointerUpdate() {
  const int32_t slot = inputFindPreferredSlot();
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  const float* controls = inputSlots.controls[slot];
  struct Axes {
    int32_t active, y, x;
  };
  static constexpr Axes kAxes[2] = {{CONTROL_POINTER0_ACTIVE, CONTROL_POINTER0_Y, CONTROL_POINTER0_X},
                                    {CONTROL_POINTER1_ACTIVE, CONTROL_POINTER1_Y, CONTROL_POINTER1_X}};
  for (int32_t p = 0; p < 2; ++p) {
    if (controls[kAxes[p].active] == 0.0f) continue;
    UiPointer& pointer = uiPointers[p];
    moveAxis(controls[kAxes[p].x], pointer.lastRawX, pointer.x, pointer.lockedMoveX, pointer.lockX);
    moveAxis(controls[kAxes[p].y], pointer.lastRawY, pointer.y, pointer.lockedMoveY, pointer.lockY);
  }
}

void uiDetectorsUpdate() {
  g_currentHits ^= 1;
  uiPointerUpdate();
  HitList& current = g_hitLists[g_currentHits];
  const HitList& previous = g_hitLists[g_currentHits ^ 1];
  const float x = uiPointers[0].x, y = uiPointers[0].y;
  current.count = 0;
  const DetectorCell& cell = g_grid[cellIndex(uiDetectorCellOf(x), uiDetectorCellOf(y))];
  for (int32_t i = 0; i < cell.count; ++i) {
    PointerDetector* d = cell.detectors[i];
    if (d->inputSource != 0 && d->inputSource != UI_DETECTOR_SOURCE_ANY) continue;
    if (d->x0 <= x && x <= d->x1 && d->y0 <= y && y <= d->y1) current.hits[current.count++] = PointerHit{d, 0};
  }
  // Every hit has pointer index 0, so two hits are equal when their detectors are: one
  // mark per list replaces comparing every pair.
  if (++g_mark == 0) ++g_mark;
  for (int32_t i = 0; i < previous.count; ++i) previous.hits[i].detector->previousMark = g_mark;
  for (int32_t i = 0; i < current.count; ++i) current.hits[i].detector->currentMark = g_mark;
  g_entered.count = 0;
  g_left.count = 0;
  for (int32_t i = 0; i < current.count; ++i) {
    if (current.hits[i].detector->previousMark != g_mark) g_entered.hits[g_entered.count++] = current.hits[i];
  }
  for (int32_t i = 0; i < previous.count; ++i) {
    if (previous.hits[i].detector->currentMark != g_mark) g_left.hits[g_left.count++] = previous.hits[i];
  }
}

void uiPointerForgetHits() { g_hitLists[g_currentHits].count = 0; }

int32_t uiHitCount() { return g_hitLists[g_currentHits].count; }
const PointerHit* uiHitAt(int32_t index) {
  const HitList& list = g_hitLists[g_currentHits];
  return index >= 0 && index < list.count ? &list.hits[index] : nullptr;
}
int32_t uiEnteredCount() { return g_entered.count; }
const PointerHit* uiEnteredAt(int32_t index) {
  return index >= 0 && index < g_entered.count ? &g_entered.hits[index] : nullptr;
}
int32_t uiLeftCount() { return g_left.count; }
const PointerHit* uiLeftAt(int32_t index) { return index >= 0 && index < g_left.count ? &g_left.hits[index] : nullptr; }

void uiDispatchPointerEvents() {
  if (!ClAudioManager::windowHasFocus()) return;
  for (g_leftCursor = 0; g_leftCursor < g_left.count; ++g_leftCursor) {
    const PointerDetector* d = g_left.hits[g_leftCursor].detector;
    if (!d->muteEnterLeave && d->owner) d->owner->fireEvent(kOnLosePointer);
  }
  g_leftCursor = -1;
  for (g_enteredCursor = 0; g_enteredCursor < g_entered.count; ++g_enteredCursor) {
    const PointerDetector* d = g_entered.hits[g_enteredCursor].detector;
    if (d->muteEnterLeave || !d->owner || !pointerAllowed(d->owner)) continue;
    if (uiExclusiveClickable.count > 0 && !uiExclusiveClickableContains(d->owner)) continue;
    d->owner->fireEvent(kOnGetPointer);
  }
  g_enteredCursor = -1;
}

// [SECTION] Pointer state

void uiPointerSetImageName(const char* name) {
  std::strncpy(g_pointerImage, name ? name : "", sizeof g_pointerImage - 1);
  g_pointerImage[sizeof g_pointerImage - 1] = 0;
}

const char* uiPointerImageName() { return g_pointerImage; }

void uiPointerLock() {
  if (uiPointerInputOff) return;
  UiPointer& p = uiPointers[0];
  uiPointerSavedPosition[0] = p.x;
  uiPointerSavedPosition[1] = p.y;
  p.lockX = 1;
  p.lockY = 1;
  p.lockedMoveX = 0.0f;
  p.lockedMoveY = 0.0f;
}

void uiPointerUnlock() {
  if (uiPointerInputOff) return;
  uiPointers[0].lockX = 0;
  uiPointers[0].lockY = 0;
}

// [SECTION] Tester targets

int32_t uiDetectorTargetCount() {
  int32_t n = 0;
  for (int32_t i = 0; i < uiDetectorsUsed(); ++i) n += g_pool.pointers[i]->muteEnterLeave ? 0 : 1;
  return n;
}

void uiDetectorTargetCentre(int32_t index, float* x, float* y) {
  float cx = 0.0f, cy = 0.0f;
  for (int32_t i = 0, n = 0; i < uiDetectorsUsed(); ++i) {
    const PointerDetector* d = g_pool.pointers[i];
    if (d->muteEnterLeave) continue;
    if (n++ != index) continue;
    cx = (d->x0 + d->x1) * 0.5f;
    cy = (d->y0 + d->y1) * 0.5f;
    break;
  }
  if (x) *x = cx;
  if (y) *y = cy;
}
