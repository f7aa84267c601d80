// Pointer detectors: screen rectangles owned by widgets that react to the pointer.
//
// Every frame (uiDetectorsUpdate, the start of uiTick) the UI moves its two pointers from
// the preferred device slot's controls, finds the detectors under pointer 0 through a
// 16 x 16 grid of the screen, and compares the result with the previous frame: hits that
// are new go to the entered list, hits that ended to the left list. uiTick turns those
// into onGetPointer and onLosePointer on the owners.
//
//  - Coordinates are fractions of the screen, 0..1, x to the right, y downward. A hit
//    includes the rectangle's edges. Only pointer 0 is hit-tested.
//  - Cell of a coordinate: floor(v x 16) clamped to 0..15 in float before it becomes an
//    index (NaN counts as 0), so no pointer position or corner indexes outside the grid.
//    A pointer outside the screen looks in the border cells but still hits only
//    rectangles that contain it.
//  - A detector's rectangle must not change while it is in the grid: destroy and create
//    again to move one.
//  - Forgetting the hits (a screen switch) empties the current hit list, so the next
//    update reports every detector under the unmoved pointer as entered and none as
//    left.
//  - A pointer axis whose device value is not finite keeps its position for that frame.
//  - Main thread only; no allocation (every list is fixed).
#pragma once

#include <cstdint>

class ClWidget;

constexpr int32_t UI_DETECTOR_COUNT = 256;
constexpr int32_t UI_DETECTOR_GRID_SIDE = 16;
constexpr int32_t UI_DETECTOR_GRID_CELLS = UI_DETECTOR_GRID_SIDE * UI_DETECTOR_GRID_SIDE;
constexpr int32_t UI_DETECTOR_SOURCE_ANY = 16;

struct PointerDetector {
  int32_t muteEnterLeave; // non-zero: uiTick fires no enter or leave events for it
  int32_t inputSource;    // 16 any; the hit test accepts 0 and 16
  ClWidget* owner;
  float x0, y0;           // top-left
  float x1, y1;           // bottom-right
  int32_t poolIndex;
  // Marks of the last hit-list comparison (which lists held it).
  uint32_t previousMark;
  uint32_t currentMark;
};

struct PointerHit {
  PointerDetector* detector;
  int32_t pointerIndex; // always 0
};

struct UiPointer {
  float x, y;                     // screen fractions
  float lockedMoveX, lockedMoveY; // moves accumulated while the axis is locked
  float lastRawX, lastRawY;       // the device values of the last frame
  int32_t lockX, lockY;
};

// [SECTION] Detectors

// A detector of owner over {x0, y0}-{x1, y1} with source 16, in the grid. Null when all
// 256 are in use (nothing else happens). The owner keeps it (ClWidget::setPtrDetector).
PointerDetector* uiDetectorCreate(ClWidget* owner, float x0, float y0, float x1, float y1, int32_t muteEnterLeave);
// Takes the detector out of the grid, out of both hit lists and the entered and left
// lists (the rest keep their order) and back to the pool. Anything that is not one of
// the pool's detectors in use is ignored.
void uiDetectorDestroy(PointerDetector* detector);
// Detectors in use.
int32_t uiDetectorsUsed();
// The detector of pool position index (0 .. used - 1), or null.
PointerDetector* uiDetectorAt(int32_t index);
// Detectors stored in grid cell (column, row), each 0..15; 0 outside.
int32_t uiDetectorCellCount(int32_t column, int32_t row);
// The grid cell of a coordinate (0..15).
int32_t uiDetectorCellOf(float v);

// [SECTION] Per frame

// Flips the hit lists, moves the pointers, hit-tests pointer 0 and rebuilds the entered
// and left lists.
void uiDetectorsUpdate();
// Moves both pointers from the controls of inputFindPreferredSlot(); nothing when there
// is no such slot.
void uiPointerUpdate();
// Empties the current hit list (switching does this).
void uiPointerForgetHits();

// The lists of the last update. index 0 .. count - 1; null outside.
int32_t uiHitCount();
const PointerHit* uiHitAt(int32_t index);
int32_t uiEnteredCount();
const PointerHit* uiEnteredAt(int32_t index);
int32_t uiLeftCount();
const PointerHit* uiLeftAt(int32_t index);

// [SECTION] Pointer state

// Pointer 0 and pointer 1.
extern UiPointer uiPointers[2];
// Turns pointer locking off (nothing in this system sets it).
extern int32_t uiPointerInputOff;
// Pointer 0's position when it was last locked.
extern float uiPointerSavedPosition[2];
// The detectors' debug display (nothing draws it; systemSetPointerDisplay turns it off).
extern int32_t uiDetectorDebugDisplay;
// The image the debug display would draw the pointer with (graphics start-up names it
// "PointerDefault"); cut to 255 characters. Empty until set.
void uiPointerSetImageName(const char* name);
const char* uiPointerImageName();

// Locks both axes of pointer 0 (saving its position, zeroing the accumulated moves) /
// unlocks them; nothing while uiPointerInputOff is set.
void uiPointerLock();
void uiPointerUnlock();

// [SECTION] Tester targets

// The unmuted detectors in use, and the centre of the index-th of them in pool order
// (screen fractions; 0, 0 outside). The automatic input tester aims at these.
int32_t uiDetectorTargetCount();
void uiDetectorTargetCentre(int32_t index, float* x, float* y);
