// Pad events: newly pressed and released actions of every input source become events on
// the widget focused for that source (uiTick step 3; the rules are in ui/ui.h).

#include "media/input/input.h"
#include "ui/focus.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

int32_t uiSourceEnabled[UI_INPUT_SOURCE_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int32_t uiCurrentSource = 0;
int32_t uiLastEventSource = -1;

namespace {

constexpr int32_t kDelayClickBack = nameHash("delayMenuInputClickBack");

enum Edge : int32_t { PRESS, RELEASE };

constexpr int32_t kMaskClick = 0x01;
constexpr int32_t kMaskBack = 0x02;
constexpr int32_t kMaskAlways = 0; // onStart: every mask passes

struct PadEvent {
  int32_t eventHash;
  int32_t action;
  int32_t edge;
  int32_t mask;
};

constexpr PadEvent kDirections[] = {
    {nameHash("onLeft"), ACTION_LEFT, PRESS, 0x10},
    {nameHash("onRight"), ACTION_RIGHT, PRESS, 0x20},
    {nameHash("onDown"), ACTION_DOWN, PRESS, 0x08},
    {nameHash("onUp"), ACTION_UP, PRESS, 0x04},
};

constexpr PadEvent kClicks[] = {
    {nameHash("onClick"), ACTION_SELECT, PRESS, kMaskClick},
    {nameHash("onUnClick"), ACTION_SELECT, RELEASE, kMaskClick},
    {nameHash("onClickAlt1"), ACTION_MODE, PRESS, kMaskClick},
    {nameHash("onClickAlt2"), ACTION_ALT2, PRESS, kMaskClick},
    {nameHash("onBack"), ACTION_CANCEL, PRESS, kMaskBack},
    {nameHash("onStart"), ACTION_START, PRESS, kMaskAlways},
    {nameHash("onClickAX"), ACTION_PAD_AX, PRESS, kMaskClick},
    {nameHash("onClickBCircle"), ACTION_PAD_B_CIRCLE, PRESS, kMaskClick},
    {nameHash("onClickXSquare"), ACTION_PAD_X_SQUARE, PRESS, kMaskClick},
    {nameHash("onClickYTri"), ACTION_PAD_Y_TRI, PRESS, kMaskClick},
    {nameHash("onClickL1"), ACTION_PAD_L1, PRESS, kMaskClick},
    {nameHash("onClickR1"), ACTION_PAD_R1, PRESS, kMaskClick},
    {nameHash("onClickLeftTrigger"), ACTION_PAD_LEFT_TRIGGER, PRESS, kMaskClick},
    {nameHash("onClickRightTrigger"), ACTION_PAD_RIGHT_TRIGGER, PRESS, kMaskClick},
    {nameHash("onClickL3"), ACTION_PAD_L3, PRESS, kMaskClick},
    {nameHash("onClickR3"), ACTION_PAD_R3, PRESS, kMaskClick},
    {nameHash("onClickDPADUp"), ACTION_PAD_DPAD_UP, PRESS, kMaskClick},
    {nameHash("onClickDPADDown"), ACTION_PAD_DPAD_DOWN, PRESS, kMaskClick},
    {nameHash("onClickDPADLeft"), ACTION_PAD_DPAD_LEFT, PRESS, kMaskClick},
    {nameHash("onClickDPADRight"), ACTION_PAD_DPAD_RIGHT, PRESS, kMaskClick},
};
static_assert(sizeof kDirections / sizeof kDirections[0] + sizeof kClicks / sizeof kClicks[0] == 24,
              "24 pad events: 4 directions and 20 clicks");
static_assert(ACTION_PAD_DPAD_RIGHT < INPUT_ACTION_COUNT, "every pad action lies in the action array");

bool edgeHolds(const ActionEntry* actions, int32_t action, int32_t edge) {
  const ActionEntry& a = actions[action];
  const bool now = a.frame[inputFrameIndex] > INPUT_PRESS_THRESHOLD;
  const bool before = a.frame[1 - inputFrameIndex] > INPUT_PRESS_THRESHOLD;
  return edge == PRESS ? now && !before : before && !now;
}

bool accepts(const ClWidget* w, const PadEvent& e) { return e.mask == kMaskAlways || (w->eventMask & e.mask) != 0; }

// Fires the group's events whose edge holds on the widget focused for source, looking
// it up again after each; stops when source has no focused widget any more or the
// hold-off was set. Returns the focused widget afterwards (null: none).
ClWidget* fireGroup(const PadEvent* events, int32_t count, const ActionEntry* actions, int32_t source, ClWidget* w) {
  for (int32_t e = 0; e < count && w && inputHoldOffFrames == 0; ++e) {
    if (!edgeHolds(actions, events[e].action, events[e].edge) || !accepts(w, events[e])) continue;
    uiLastEventSource = source;
    w->fireEvent(events[e].eventHash);
    w = uiFocusFor(source);
  }
  return w;
}

} // namespace

void uiDispatchPadEvents() {
  for (int32_t source = 0; source < UI_INPUT_SOURCE_COUNT; ++source) {
    if (!uiSourceEnabled[source] || !inputSlots.connected[source] || uiFocusCount() == 0) continue;
    const ActionEntry* actions = inputActionArrays[source];
    if (!actions || inputActionCount < INPUT_ACTION_COUNT) continue;
    ClWidget* w = uiFocusFor(source);
    if (!w) continue;
    if (uiExclusiveClickable.count > 0 && !uiExclusiveClickableContains(w)) {
      w->loseFocus();
      continue;
    }
    uiCurrentSource = source;
    w = fireGroup(kDirections, sizeof kDirections / sizeof kDirections[0], actions, source, w);
    // Counted down once for every source that gets here in the frame, also while the
    // hold-off keeps every event back.
    if (uiGlobalValues.hasValueByHash(kDelayClickBack)) {
      const float delay = uiGlobalValues.getFloatByHash(kDelayClickBack);
      if (delay > 0.0f) {
        const float left = delay - uiClockStep(UI_CLOCK_GAMEPLAY);
        uiGlobalValues.setFloatByHash(kDelayClickBack, left > 0.0f ? left : 0.0f);
        continue;
      }
    }
    fireGroup(kClicks, sizeof kClicks / sizeof kClicks[0], actions, source, w);
  }
}
