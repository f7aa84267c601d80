/*
 * Plays random controller input described by a data tree into one slot's controls. A scheme holds
 * weighted program sets: monkeyStartProgram picks one, and monkeyUpdate counts down its timers,
 * adds presses from combos or buttons when a program is due, then plays the live presses and the
 * pointer. Timers and combo positions are kept as float children of the tree, so the tree is
 * modified during play. monkeySelectScheme has to succeed before monkeyStartProgram does anything,
 * and replacing the tree stops play because g_monkey points into the old one.
 */
#include "media/input/monkey.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/containers/grow_array.h"
#include "foundation/data/datatree.h"
#include "foundation/random/random.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "media/input/input.h"

namespace {

// [SECTION] Buttons

struct ButtonRow {
  // Compared exactly, case included.
  const char* name;
  // Index into the slot's controls. For DPAD, LA and RA it is only a marker that writePress
  // switches on to drive the whole group.
  int32_t control;
};

// DPAD, LA and RA drive several controls from the press's direction; the rest one each.
constexpr ButtonRow kButtons[] = {
    {"A", CONTROL_A},       {"B", CONTROL_B},        {"X", CONTROL_X},          {"Y", CONTROL_Y},
    {"LB", CONTROL_LB},     {"RB", CONTROL_RB},      {"LTRIG", CONTROL_LEFT_TRIGGER},
    {"RTRIG", CONTROL_RIGHT_TRIGGER}, {"L3", CONTROL_L3}, {"R3", CONTROL_R3},
    {"DPAD", CONTROL_DPAD_UP}, {"LA", CONTROL_LEFT_Y}, {"RA", CONTROL_RIGHT_Y},
    {"SELECT", CONTROL_SELECT}, {"START", CONTROL_START}, {"P1", CONTROL_EXTRA1}, {"P2", CONTROL_EXTRA2},
};

constexpr float kTwoPi = 6.28318530717958647692f;

// [SECTION] State

struct MonkeyState {
  DataTreeNode* tree = nullptr; // set by monkeySetTree, else loaded
  // Non-null means the tester is active. This and the two program pointers aim into the tree and
  // are not owned.
  DataTreeNode* scheme = nullptr;
  DataTreeNode* programSet = nullptr;
  GrowArray<MonkeyPress> presses{};
  DataTreeNode* pointerProgram = nullptr;
  // FLT_MAX stands for no pointer moves: taking a frame's time from it rounds back to FLT_MAX, so
  // it does not run out.
  float moveTimer = FLT_MAX; // seconds
  // While positive the pointer wanders at random; once it has run out, moves jump to detectors.
  float snapTimer = 0.0f;    // seconds
  float pointerX = 0.0f;
  float pointerY = 0.0f;
  MonkeyDetectorCountFn detectorCount = nullptr;
  MonkeyDetectorCentreFn detectorCentre = nullptr;
};
MonkeyState g_monkey;

// [SECTION] Reading the tree

bool isGroup(const DataTreeNode* n) { return n && (n->type == DATA_TREE_GROUP || n->type == DATA_TREE_NONE); }
bool isText(const DataTreeNode* n) {
  return n && (n->type == DATA_TREE_TEXT || n->type == DATA_TREE_TEXT_WITH_LENGTH) && n->text;
}

// An integer or float node's number; 0 for anything else and for non-finite floats.
float readNumber(const DataTreeNode* n) {
  if (!n) return 0.0f;
  if (n->type == DATA_TREE_INT) return static_cast<float>(n->number);
  if (n->type == DATA_TREE_FLOAT) {
    const float v = n->floatValue();
    return std::isfinite(v) ? v : 0.0f;
  }
  return 0.0f;
}

// Uniform in [lo, hi): the shared stream's draw can round up to hi itself.
float uniform(float lo, float hi) {
  float r = randomFloat(lo, hi);
  if (!std::isfinite(r)) return lo;
  if (lo < hi && r >= hi) r = std::nextafter(hi, lo);
  return r;
}

// A group with Min or Max is drawn anew on each call, so a caller that needs the same value twice
// must keep it. A missing bound reads as 0: Max 2 alone gives a value from 0 up to 2. Other nodes
// give their plain number.
float readValue(const DataTreeNode* n) {
  if (!n) return 0.0f;
  if (isGroup(n)) {
    const DataTreeNode* lo = n->findChild("Min");
    const DataTreeNode* hi = n->findChild("Max");
    if (!lo && !hi) return 0.0f;
    return uniform(readNumber(lo), readNumber(hi));
  }
  return readNumber(n);
}

float childValue(const DataTreeNode* n, const char* name) { return n ? readValue(n->findChild(name)) : 0.0f; }

// A counter node the tester keeps (made on first use); null when memory is out.
DataTreeNode* counter(DataTreeNode* parent, const char* name) {
  DataTreeNode* n = parent->findChild(name);
  return n ? n : parent->addChild(name);
}

void setCounter(DataTreeNode* parent, const char* name, float value) {
  DataTreeNode* n = counter(parent, name);
  if (!n) return;
  // The text has to be released while the type still says it is text; after the type changes
  // nothing would tell that the node held any.
  if (n->type == DATA_TREE_TEXT || n->type == DATA_TREE_TEXT_WITH_LENGTH) n->freeText();
  n->type = DATA_TREE_FLOAT;
  // The float's bits go into the field an integer node uses for its number, so the type must be
  // set to float with it.
  std::memcpy(&n->number, &value, sizeof value);
}

float getCounter(const DataTreeNode* parent, const char* name) { return readNumber(parent->findChild(name)); }

// The weight of an entry: its "Weight" number.
float weightOf(const DataTreeNode* entry) { return readNumber(entry->findChild("Weight")); }

// The entry chosen by weight among the children of `list` (index in *index), or null.
DataTreeNode* chooseWeighted(const DataTreeNode* list, int32_t* index) {
  *index = -1;
  if (!list) return nullptr;
  float sum = 0.0f;
  int32_t lastPositive = -1;
  for (int32_t i = 0; i < list->childCount(); ++i) {
    const float w = weightOf(list->child(i));
    sum += w;
    // Remembered as a fallback: the draw can round up to the full sum, and then no running total
    // exceeds it.
    if (w > 0.0f) lastPositive = i;
  }
  if (sum > 0.0f) {
    const float r = randomFloat(0.0f, sum);
    float running = 0.0f;
    for (int32_t i = 0; i < list->childCount(); ++i) {
      running += weightOf(list->child(i));
      // With weights 1 and 3 the sum is 4; a draw of 2.5 passes over the running total 1 and stops
      // at 4, entry 1. The strict comparison keeps a leading entry of weight 0 from winning on a
      // draw of 0.
      if (running > r) {
        *index = i;
        return list->child(i);
      }
    }
  }
  *index = lastPositive;
  return lastPositive >= 0 ? list->child(lastPositive) : nullptr;
}

// A Buttons entry or combo step: a button name, or a group whose first child is one.
const char* buttonName(const DataTreeNode* entry) {
  if (isText(entry)) return entry->text;
  if (isGroup(entry) && isText(entry->child(0))) return entry->child(0)->text;
  return nullptr;
}

// The steps of a combo: its children other than "Weight".
int32_t comboStepCount(const DataTreeNode* combo) {
  const int32_t weightHash = nameHash("Weight");
  int32_t n = 0;
  for (int32_t i = 0; i < combo->childCount(); ++i)
    if (!(combo->child(i)->hasName && combo->child(i)->nameHash == weightHash)) ++n;
  return n;
}

// Counts only the children that comboStepCount counts, so "Weight" may stand anywhere among the
// steps without shifting them.
const DataTreeNode* comboStep(const DataTreeNode* combo, int32_t step) {
  const int32_t weightHash = nameHash("Weight");
  for (int32_t i = 0; i < combo->childCount(); ++i) {
    const DataTreeNode* c = combo->child(i);
    if (c->hasName && c->nameHash == weightHash) continue;
    if (step-- == 0) return c;
  }
  return nullptr;
}

// An index kept as a float counter; -1 unless it lies in 0..count-1.
int32_t counterIndex(const DataTreeNode* parent, const char* name, int32_t count) {
  const DataTreeNode* n = parent->findChild(name);
  if (!n) return -1;
  const float v = readNumber(n);
  // The stored -1 that marks "no combo running" is refused here, as is an index past the end of a
  // changed list.
  if (!(v >= 0.0f) || v >= static_cast<float>(count)) return -1;
  return static_cast<int32_t>(v);
}

// [SECTION] Presses

void addPress(const char* name, int32_t repetitions, float gap, float hold) {
  // A full list drops the press, but the calling program still sets its next wait as if it had
  // been added.
  if (g_monkey.presses.count >= MONKEY_MAX_PRESSES) return;
  // Chosen once per press, so all repetitions of a stick or DPAD press go the same way.
  const float angle = uniform(0.0f, kTwoPi);
  MonkeyPress p{};
  // An unknown or missing name gives -1; such a press runs its time but writes nothing.
  p.control = monkeyControlForButton(name);
  p.repetitions = repetitions;
  p.gap = gap;
  p.state = 0;
  p.hold = hold;
  p.timer = hold;
  p.directionX = std::cos(angle);
  p.directionY = std::sin(angle);
  growArrayPush(&g_monkey.presses, p);
}

// An entry's own TimeHeld wins over the program's, which serves as the default.
float holdFor(const DataTreeNode* entry, const DataTreeNode* program) {
  if (isGroup(entry) && entry->findChild("TimeHeld")) return childValue(entry, "TimeHeld");
  return childValue(program, "TimeHeld");
}

int32_t repetitionsFor(const DataTreeNode* entry) {
  if (!isGroup(entry)) return 0;
  const DataTreeNode* list = entry->findChild("Repetitions");
  if (!list || list->childCount() == 0) return 0;
  const float v = readNumber(list->child(randomInt(list->childCount())));
  if (!(v > 0.0f)) return 0;
  // Capped before the cast, since converting a float beyond the int range is undefined. Fractions
  // are cut: 2.7 gives 2.
  return v > 1.0e6f ? 1000000 : static_cast<int32_t>(v);
}

// The gap between repetitions: the Min of the program's TimeBetweenPresses, or the
// number itself when it is one.
float gapFor(const DataTreeNode* program) {
  const DataTreeNode* between = program->findChild("TimeBetweenPresses");
  if (isGroup(between)) return readNumber(between->findChild("Min"));
  return readNumber(between);
}

void pressFromCombos(DataTreeNode* program, const DataTreeNode* combos) {
  // CurrentCombo and CurrentComboStep carry the combo from one call to the next, and each call
  // plays a single step. A new combo is drawn only when no valid index is stored.
  int32_t combo = counterIndex(program, "CurrentCombo", combos->childCount());
  if (combo < 0) {
    if (!chooseWeighted(combos, &combo)) return;
    setCounter(program, "CurrentCombo", static_cast<float>(combo));
    setCounter(program, "CurrentComboStep", 0.0f);
  }
  const DataTreeNode* node = combos->child(combo);
  const int32_t steps = comboStepCount(node);
  int32_t step = counterIndex(program, "CurrentComboStep", steps);
  if (steps == 0 || step < 0) {
    // A combo without steps (or a step index the tree lost) plays nothing.
    setCounter(program, "CurrentCombo", -1.0f);
    return;
  }
  const DataTreeNode* entry = comboStep(node, step);
  const float hold = holdFor(entry, program);
  addPress(buttonName(entry), 0, 0.0f, hold);
  // The wait runs from the start of this press, so the hold is included: 0.5 between presses and a
  // hold of 0.2 put the next step 0.7 s from now.
  setCounter(program, "TimeUntilNextButtonPress", childValue(program, "TimeBetweenPresses") + hold);
  ++step;
  if (step >= steps) {
    // After the last step the index is dropped, which makes the next call draw a new combo, and
    // TimeBetweenCombos replaces the wait set above.
    setCounter(program, "CurrentCombo", -1.0f);
    setCounter(program, "TimeUntilNextButtonPress", childValue(program, "TimeBetweenCombos"));
  } else {
    setCounter(program, "CurrentComboStep", static_cast<float>(step));
  }
}

void pressFromButtons(DataTreeNode* program, const DataTreeNode* buttons) {
  int32_t index = -1;
  const DataTreeNode* entry = chooseWeighted(buttons, &index);
  if (!entry) return;
  const int32_t repetitions = repetitionsFor(entry);
  const float gap = gapFor(program);
  const float hold = holdFor(entry, program);
  // Counted from the start of the press. Unless overlap is "no", a new press may begin while this
  // one is still repeating. With "no", a wait of 0.5, hold 0.2, gap 0.1 and 2 repetitions give 0.5
  // + 0.2 + 2 * 0.3 = 1.3 s.
  float next = childValue(program, "TimeBetweenPresses");
  const DataTreeNode* overlap = program->findChild("AllowButtonPressOverlap");
  if (isText(overlap) && std::strcmp(overlap->text, "no") == 0)
    next += hold + static_cast<float>(repetitions) * (gap + hold);
  addPress(buttonName(entry), repetitions, gap, hold);
  setCounter(program, "TimeUntilNextButtonPress", next);
}

void writePress(const MonkeyPress& p, float* controls) {
  switch (p.control) {
  // Needed because the default case would index the controls with -1.
  case -1: break;
  case CONTROL_DPAD_UP:
    // Only the signs count, so a press usually holds two neighbouring directions: at 45 degrees
    // both cosine and sine are positive and it holds right and up.
    if (p.directionX < 0.0f) controls[CONTROL_DPAD_LEFT] = 1.0f;
    if (p.directionX > 0.0f) controls[CONTROL_DPAD_RIGHT] = 1.0f;
    if (p.directionY < 0.0f) controls[CONTROL_DPAD_DOWN] = 1.0f;
    if (p.directionY > 0.0f) controls[CONTROL_DPAD_UP] = 1.0f;
    break;
  case CONTROL_LEFT_Y:
    // The direction lies on the unit circle, so the stick is pushed fully out. Values are
    // assigned, not added: when presses share a stick, the last one written wins.
    controls[CONTROL_LEFT_X] = p.directionX;
    controls[CONTROL_LEFT_Y] = p.directionY;
    break;
  case CONTROL_RIGHT_Y:
    controls[CONTROL_RIGHT_X] = p.directionX;
    controls[CONTROL_RIGHT_Y] = p.directionY;
    break;
  default: controls[p.control] = 1.0f; break;
  }
}

float clampUnit(float v) {
  if (!(v > 0.0f)) return 0.0f; // NaN too
  return v > 1.0f ? 1.0f : v;
}

void movePointer() {
  const DataTreeNode* pointer = g_monkey.pointerProgram ? g_monkey.pointerProgram->findChild("Pointer") : nullptr;
  // Rearmed with a new draw at each move, so the interval can vary when TimeBetweenMoves is a
  // range.
  g_monkey.moveTimer = pointer ? childValue(pointer, "TimeBetweenMoves") : FLT_MAX;
  float tx = 0.0f, ty = 0.0f;
  const int32_t detectors = g_monkey.detectorCount && g_monkey.detectorCentre ? g_monkey.detectorCount() : 0;
  if (detectors > 0) g_monkey.detectorCentre(randomInt(detectors), &tx, &ty);
  // A target of exactly (0, 0) counts as none, which also covers missing hooks and an empty
  // detector list. The random step is then taken even after the snap time has begun.
  if (g_monkey.snapTimer > 0.0f || (tx == 0.0f && ty == 0.0f)) {
    // Drawn separately for the two axes, and used as the largest step either way: a length of 0.1
    // moves that axis by -0.1 to 0.1.
    const float lx = childValue(pointer, "MoveLengths");
    const float ly = childValue(pointer, "MoveLengths");
    g_monkey.pointerX = clampUnit(g_monkey.pointerX + uniform(-lx, lx));
    g_monkey.pointerY = clampUnit(g_monkey.pointerY + uniform(-ly, ly));
  } else {
    g_monkey.pointerX = clampUnit(tx);
    g_monkey.pointerY = clampUnit(ty);
  }
}

DataTreeNode* monkeyTree() { return g_monkey.tree ? g_monkey.tree : dataTreeLoad("Monkey"); }

} // namespace

// [SECTION] Interface

int32_t monkeyControlForButton(const char* name) {
  if (!name) return -1;
  for (const ButtonRow& b : kButtons)
    if (std::strcmp(b.name, name) == 0) return b.control;
  return -1;
}

int32_t monkeyInit() {
  // Freed before it is constructed again, so a repeated init does not lose the array's storage.
  growArrayFree(&g_monkey.presses);
  growArrayConstruct(&g_monkey.presses);
  g_monkey.scheme = nullptr;
  g_monkey.programSet = nullptr;
  g_monkey.pointerProgram = nullptr;
  g_monkey.moveTimer = FLT_MAX;
  g_monkey.snapTimer = 0.0f;
  g_monkey.pointerX = 0.0f;
  g_monkey.pointerY = 0.0f;
  return 1;
}

void monkeyShutdown() {
  monkeyStop();
  growArrayFree(&g_monkey.presses);
  growArrayConstruct(&g_monkey.presses);
}

// Drops the running presses but keeps the array's storage, the pointer's position, the tree and
// the detector hooks. Counters already written stay in the tree.
void monkeyStop() {
  g_monkey.scheme = nullptr;
  g_monkey.programSet = nullptr;
  g_monkey.pointerProgram = nullptr;
  g_monkey.moveTimer = FLT_MAX;
  g_monkey.presses.count = 0;
  g_monkey.presses.first = nullptr;
  g_monkey.presses.last = nullptr;
}

int32_t monkeyIsActive() { return g_monkey.scheme ? 1 : 0; }
int32_t monkeyPressCount() { return g_monkey.presses.count; }
// The result points into the live array; monkeyUpdate may change, remove or move the press, so it
// should not be kept across updates.
const MonkeyPress* monkeyPressAt(int32_t index) {
  return index >= 0 && index < g_monkey.presses.count ? &g_monkey.presses.data[index] : nullptr;
}
float monkeyPointerX() { return g_monkey.pointerX; }
float monkeyPointerY() { return g_monkey.pointerY; }
const DataTreeNode* monkeyActiveScheme() { return g_monkey.scheme; }
const DataTreeNode* monkeyActiveProgramSet() { return g_monkey.programSet; }

void monkeySetDetectorHook(MonkeyDetectorCountFn count, MonkeyDetectorCentreFn centre) {
  g_monkey.detectorCount = count;
  g_monkey.detectorCentre = centre;
}

void monkeySetTree(DataTreeNode* root) {
  // Must come before the swap: the scheme and program pointers aim into the old tree. A null root
  // goes back to the loaded "Monkey" tree.
  monkeyStop();
  g_monkey.tree = root;
}

int32_t monkeyStartFromSettings() {
  const SettingsEntry* scheme = settingsFind("MONKEY_SCHEME");
  // Without the setting whatever is running goes on, whereas a scheme name that the tree lacks
  // stops it.
  if (!scheme) return monkeyIsActive();
  if (monkeySelectScheme(scheme->text)) monkeyStartProgram();
  return monkeyIsActive();
}

int32_t monkeySelectScheme(const char* name) {
  DataTreeNode* root = monkeyTree();
  DataTreeNode* scheme = root && name && name[0] ? root->findChild(name) : nullptr;
  if (!scheme) {
    monkeyStop();
    return 0;
  }
  g_monkey.scheme = scheme;
  // No new presses come until monkeyStartProgram picks a set; those already running play on.
  g_monkey.programSet = nullptr;
  return 1;
}

// Also called by monkeyUpdate when a set's time is up. Live presses are not cleared, so they carry
// over into the new set.
void monkeyStartProgram() {
  if (!g_monkey.scheme) return;
  int32_t index = -1;
  g_monkey.programSet = chooseWeighted(g_monkey.scheme, &index);
  g_monkey.moveTimer = FLT_MAX;
  g_monkey.pointerProgram = nullptr;
  // Happens when no entry has a positive weight. The scheme stays active, but no program runs.
  if (!g_monkey.programSet) return;
  DataTreeNode* set = g_monkey.programSet;
  const float duration = childValue(set, "Duration");
  setCounter(set, "TimeLeftToProgramSet", duration);
  const DataTreeNode* programs = set->findChild("Programs");
  if (!programs) return;
  for (int32_t i = 0; i < programs->childCount(); ++i) {
    DataTreeNode* program = programs->child(i);
    // Starts each program with a wait, so they do not all press in the first frame unless their
    // wait is 0.
    setCounter(program, "TimeUntilNextButtonPress", childValue(program, "TimeBetweenPresses"));
    if (const DataTreeNode* pointer = program->findChild("Pointer")) {
      // There is one pointer, so the last program with a "Pointer" child drives it.
      g_monkey.pointerProgram = program;
      g_monkey.moveTimer = childValue(pointer, "TimeBetweenMoves");
      // The snap part lies at the end of the set: a Duration of 60 and a fraction of 0.25 give 45
      // s of wandering, then 15 s of jumps to detectors.
      g_monkey.snapTimer = getCounter(set, "TimeLeftToProgramSet") *
                           (1.0f - readNumber(pointer->findChild("FractionOfProgramSetTimeToSnapToDetectors")));
    }
  }
}

void monkeyUpdate(float dt) {
  if (!g_monkey.scheme) return;
  if (g_monkey.programSet) {
    const float left = getCounter(g_monkey.programSet, "TimeLeftToProgramSet") - dt;
    setCounter(g_monkey.programSet, "TimeLeftToProgramSet", left);
    if (left <= 0.0f) monkeyStartProgram();
  }
  // Read again here, because the expiry above may have replaced the set or left none.
  if (DataTreeNode* set = g_monkey.programSet) {
    if (const DataTreeNode* programs = set->findChild("Programs")) {
      for (int32_t i = 0; i < programs->childCount(); ++i) {
        DataTreeNode* program = programs->child(i);
        const float next = getCounter(program, "TimeUntilNextButtonPress") - dt;
        setCounter(program, "TimeUntilNextButtonPress", next);
        // A program whose wait has run out adds at most one press per update, however long dt was.
        // If nothing could be chosen, the wait stays expired and it tries again next time.
        if (next > 0.0f) continue;
        if (const DataTreeNode* combos = program->findChild("Combos")) {
          pressFromCombos(program, combos);
        } else if (const DataTreeNode* buttons = program->findChild("Buttons")) {
          pressFromButtons(program, buttons);
        }
      }
    }
  }

  const int32_t slot = settingsGetInt("MonkeyControllerID", 0);
  // A slot outside the table (a typo in project.ini) gets no controls at all.
  float* controls = slot >= 0 && slot < INPUT_SLOT_COUNT ? inputSlots.controls[slot] : nullptr;
  // Runs from the end so that removing a press does not make the loop skip one it has not yet
  // visited.
  for (int32_t i = g_monkey.presses.count - 1; i >= 0; --i) {
    MonkeyPress& p = g_monkey.presses.data[i];
    // Written before the timer is lowered, so even a press with a hold of 0 shows for one update.
    // Presses added above are played in the same call.
    if (p.state == 0 && controls) writePress(p, controls);
    p.timer -= dt;
    if (p.timer > 0.0f) continue;
    if (p.state == 0) {
      // Repetitions come on top of the first press: 2 means three holds with two gaps. State 0 is
      // the hold and state 1 the gap, in which nothing is written.
      if (p.repetitions <= 0) {
        growArrayRemoveAt(&g_monkey.presses, i);
        continue;
      }
      --p.repetitions;
      p.state = 1;
      p.timer = p.gap;
    } else {
      p.state = 0;
      p.timer = p.hold;
    }
  }

  g_monkey.moveTimer -= dt;
  g_monkey.snapTimer -= dt;
  if (g_monkey.moveTimer <= 0.0f) movePointer();
  if (controls) {
    // The pointer is reported active on each update while a scheme is selected, even when no
    // program moves it.
    controls[CONTROL_POINTER0_ACTIVE] = 1.0f;
    controls[CONTROL_POINTER0_Y] = g_monkey.pointerY;
    controls[CONTROL_POINTER0_X] = g_monkey.pointerX;
  }
}
