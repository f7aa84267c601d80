// The automatic input tester: a scripted random player that stands in for every input
// device while a scheme is active, writing the DeviceControls of one slot.
//
//  - Driven by the data tree "Monkey" (Scripts\Monkey.eds): schemes of weighted program
//    sets; a set lasts its "Duration" and runs its "Programs", which press buttons
//    ("Buttons") or play button combinations ("Combos") at random times and may move the
//    pointer ("Pointer"). A "value" is a number, or a group with "Min" and "Max" standing
//    for a uniform draw in [Min, Max) at each use; a missing Min or Max, a non-finite
//    number or a node of another kind reads 0.
//  - The tester keeps its own counters in the tree: "TimeLeftToProgramSet" on the set,
//    "TimeUntilNextButtonPress", "CurrentCombo" and "CurrentComboStep" on programs.
//  - Settings: MONKEY_SCHEME (the scheme the load mode starts), MonkeyControllerID (the
//    slot written; 0 when absent; outside 0-15 nothing is written).
//  - Weighted choice draws r in [0, sum) and takes the first entry whose running sum
//    exceeds r; when none does (a draw that rounds up to the sum, an empty list, a sum of
//    0 or less) it takes the last entry of positive weight, else nothing.
//  - Random numbers come from the shared stream (foundation/random). Main thread only.
#pragma once

#include <cstdint>

struct DataTreeNode;

// Start-up: no scheme, no presses, no pointer program, the pointer at (0, 0). Returns 1.
int32_t monkeyInit();
// Shut-down: the press list is freed and the tester turned off.
void monkeyShutdown();

// The load mode's start: when MONKEY_SCHEME is set, selects that scheme and starts a
// program set. Returns monkeyIsActive().
int32_t monkeyStartFromSettings();
// Makes the named scheme of the tree active (the tester on); a tree or scheme that does
// not exist turns the tester off. Returns monkeyIsActive(). Game modes switch schemes
// with this, then monkeyStartProgram, while the tester is active.
int32_t monkeySelectScheme(const char* name);
// Chooses the next program set of the active scheme and starts its programs.
void monkeyStartProgram();
// One frame of realSeconds (unscaled): counters, presses, pointer, controls.
void monkeyUpdate(float realSeconds);
int32_t monkeyIsActive();
// Turns the tester off (presses dropped).
void monkeyStop();

// The pointer detectors to aim at: how many there are and the centre of one (screen
// fractions). Filled by the UI; null functions (the start) mean none.
using MonkeyDetectorCountFn = int32_t (*)();
using MonkeyDetectorCentreFn = void (*)(int32_t index, float* x, float* y);
void monkeySetDetectorHook(MonkeyDetectorCountFn count, MonkeyDetectorCentreFn centre);

// Uses root in place of dataTreeLoad("Monkey") (not owned; null restores the loader).
void monkeySetTree(DataTreeNode* root);

// Inspection.
struct MonkeyPress {
  int32_t control;     // first control driven; -1 for a name outside the table
  int32_t repetitions; // left
  float gap;           // seconds released between repetitions
  int32_t state;       // 0 held, 1 released
  float hold;          // seconds
  float timer;         // seconds left in the state
  float directionX;
  float directionY;
};
int32_t monkeyPressCount();
const MonkeyPress* monkeyPressAt(int32_t index);
// Presses kept at once; later ones are dropped (a tree whose programs never wait).
constexpr int32_t MONKEY_MAX_PRESSES = 256;
float monkeyPointerX();
float monkeyPointerY();
const DataTreeNode* monkeyActiveScheme();
const DataTreeNode* monkeyActiveProgramSet();
// The button name's first control (-1 when unknown).
int32_t monkeyControlForButton(const char* name);
