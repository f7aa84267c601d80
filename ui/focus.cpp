// Focus and screen switching: the focus list, the two exclusivity settings, switch
// operations, the tick's hand-over and the switch history.

#include "ui/focus.h"

#include "ui/event.h"
#include "ui/pointer.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

// Keeps the list of widgets that have focus for each input source, and moves switcher widgets from
// one shown child to another. A switch starts in switchWith: if the leaving child is done at once,
// the arriving child comes in during the same call; otherwise the target waits in switchTarget
// until uiSwitchHandOverDefault completes the exchange. The lookups by name and the remembered
// switches add the target to the history and end in the same path. Events fire in the middle of
// these steps and their callbacks may switch or move focus again, so shared state is read afresh
// afterwards.
GrowArray<ClWidget*> uiExclusiveClickable{};
ClWidget* uiPointerExclusive = nullptr;
ClWidget* uiSwitchHistory[UI_SWITCH_HISTORY_SLOTS] = {};

namespace {

constexpr int32_t kOnFocus = nameHash("onFocus");
constexpr int32_t kOnLoseFocus = nameHash("onLoseFocus");
constexpr int32_t kOnTransitionOut = nameHash("onTransitionOut");
constexpr int32_t kOnTransitionOutIsDone = nameHash("onTransitionOutIsDone");
constexpr int32_t kOnTransitionInDone = nameHash("onTransitionInDoneAndIAmInFocus");
constexpr int32_t kDoNotAutomaticallyFocus = nameHash("doNotAutomaticallyFocus");

// Entries 0 to g_focusCount - 1 are in use without gaps, oldest first; lookups take the first
// match, so the order matters.
UiFocusEntry g_focus[UI_FOCUS_MAX_ENTRIES];
int32_t g_focusCount = 0;
UiSwitchObserver g_switchObserver = nullptr;

bool holds(const UiFocusEntry& entry, int32_t source) {
  return entry.inputSource == UI_SOURCE_ANY || entry.inputSource == source;
}

// -1 when target is not one of the switcher's own entries; switchWith then returns before the
// observer or any event runs.
int32_t entryIndexOf(const ClWidget* switcher, const ClWidget* target) {
  for (int32_t i = 0; i < switcher->switchEntries.count; ++i) {
    if (switcher->switchEntries.items[i].child == target) return i;
  }
  return -1;
}

bool targetInRange(const ClWidget* switcher) {
  return switcher->switchTarget >= 0 && switcher->switchTarget < switcher->switchEntries.count;
}

// switchTo and switchToKeepFocus: steps 1-4 (focusTarget chooses step 3's form).
void switchWith(ClWidget* switcher, ClWidget* target, bool focusTarget) {
  const int32_t targetIndex = entryIndexOf(switcher, target);
  if (targetIndex < 0) return;
  if (g_switchObserver) g_switchObserver(switcher, target);
  UiArray<UiSwitchEntry>& entries = switcher->switchEntries;
  int32_t shown = -1;
  for (int32_t i = 0; i < entries.count; ++i) {
    int32_t& state = entries.items[i].state;
    // Settles a switch that is still under way, without firing its events. If entry 0 was on its
    // way out when a new target is chosen, it goes straight to off, shown stays -1 and the new
    // target comes in at once.
    if (state == UI_SWITCH_TRANSITION_IN) state = UI_SWITCH_SHOWN;
    if (state == UI_SWITCH_TRANSITION_OUT) state = UI_SWITCH_OFF;
    if (state == UI_SWITCH_SHOWN) shown = i;
  }
  // Stored before any event fires, because the code below and the tick's hand-over both take the
  // target from here.
  switcher->switchTarget = targetIndex;
  if (shown >= 0) {
    ClWidget* leaving = entries.items[shown].child;
    entries.items[shown].state = UI_SWITCH_TRANSITION_OUT;
    leaving->fireEvent(kOnTransitionOut);
    // Read after onTransitionOut has run. When it is 0, the entry stays in its out-transition and
    // switchTarget keeps the target for uiSwitchHandOverDefault.
    if (!leaving->transitionDone) {
      uiPointerForgetHits(); // the tick hands over once the out-transition is done
      return;
    }
    entries.items[shown].state = UI_SWITCH_OFF;
    leaving->fireEvent(kOnTransitionOutIsDone);
  }
  // A callback above may have switched this switcher again; the entries themselves
  // never change while the UI runs, so an index checked once stays valid.
  if (targetInRange(switcher)) {
    const int32_t at = switcher->switchTarget;
    ClWidget* arriving = entries.items[at].child;
    entries.items[at].state = UI_SWITCH_TRANSITION_IN;
    arriving->fireEvent(UI_EVENT_ON_TRANSITION_IN);
    if (focusTarget) {
      uiSetFocus(arriving, UI_SOURCE_ANY);
      if (arriving->transitionDone) {
        entries.items[at].state = UI_SWITCH_SHOWN;
        arriving->fireEvent(kOnTransitionInDone);
        // -1 fails targetInRange, so this finished target is not brought in a second time.
        switcher->switchTarget = -1;
      }
    } else if (arriving->transitionDone) {
      entries.items[at].state = UI_SWITCH_SHOWN;
      switcher->switchTarget = -1;
    } else {
      arriving->setFlagByHash(kDoNotAutomaticallyFocus, 1);
    }
  }
  uiPointerForgetHits();
}

} // namespace

// [SECTION] Start-up and shut-down

void uiSetSwitchObserver(UiSwitchObserver observer) { g_switchObserver = observer; }

void uiFocusReset() {
  // The entries are simply dropped; no onLoseFocus fires.
  g_focusCount = 0;
  uiPointerExclusive = nullptr;
  growArrayFree(&uiExclusiveClickable);
  growArrayConstruct(&uiExclusiveClickable); // heap 4; the first add makes the block
  for (ClWidget*& slot : uiSwitchHistory) slot = nullptr;
}

void uiFocusShutdown() {
  growArrayFree(&uiExclusiveClickable);
  growArrayConstruct(&uiExclusiveClickable);
  g_focusCount = 0;
  uiPointerExclusive = nullptr;
  for (ClWidget*& slot : uiSwitchHistory) slot = nullptr;
}

// [SECTION] Focus

void uiSetFocus(ClWidget* widget, int32_t source) {
  if (!widget) return;
  // While the exclusive list has members, other widgets cannot gain focus; one that already has it
  // keeps it.
  if (uiExclusiveClickable.count > 0 && !uiExclusiveClickableContains(widget)) return;
  for (int32_t i = 0; i < g_focusCount; ++i) {
    // An entry for any source also covers a request for a single one, so nothing changes and
    // onFocus does not fire again.
    if (g_focus[i].widget == widget && (g_focus[i].inputSource == UI_SOURCE_ANY || g_focus[i].inputSource == source)) return;
  }
  for (int32_t i = 0; i < g_focusCount; ++i) {
    if (g_focus[i].inputSource == UI_SOURCE_ANY || g_focus[i].inputSource == source) {
      // loseFocus closes the gap in the list and runs callbacks, so i may no longer mean the same
      // entry and the loop has to stop. If A held every source and B asks for source 2, A's whole
      // entry goes and B gets source 2 only.
      g_focus[i].widget->loseFocus();
      break;
    }
  }
  // onLoseFocus callbacks may have refilled the list.
  if (g_focusCount >= UI_FOCUS_MAX_ENTRIES) {
    uiDebugLine("focus for %s refused: %d sources already have focus", widget->name ? widget->name : "(unnamed)",
                UI_FOCUS_MAX_ENTRIES);
    return;
  }
  // Added before onFocus fires, so a callback asking for the focus already finds this widget.
  g_focus[g_focusCount++] = UiFocusEntry{source, widget};
  widget->fireEvent(kOnFocus);
}

void ClWidget::loseFocus() {
  for (int32_t i = 0; i < g_focusCount; ++i) {
    if (g_focus[i].widget != this) continue;
    // Shifts rather than swaps, to keep the order the lookups depend on.
    for (int32_t j = i + 1; j < g_focusCount; ++j) g_focus[j - 1] = g_focus[j];
    --g_focusCount;
    // Fires after the removal, so callbacks may set focus elsewhere. Only the first entry is
    // taken: a widget focused for two sources through separate entries keeps the second.
    fireEvent(kOnLoseFocus);
    return;
  }
}

// The older entry wins: with A listed for source 1 and then B for any source, source 1 gives A and
// source 2 gives B.
ClWidget* uiFocusFor(int32_t source) {
  for (int32_t i = 0; i < g_focusCount; ++i) {
    if (holds(g_focus[i], source)) return g_focus[i].widget;
  }
  return nullptr;
}

int32_t uiFocusCount() { return g_focusCount; }

// The pointer refers to a place in the list, which holds another entry once an earlier one is
// removed; use it before focus changes.
const UiFocusEntry* uiFocusEntryAt(int32_t index) {
  return index >= 0 && index < g_focusCount ? &g_focus[index] : nullptr;
}

const UiFocusEntry* uiFocusEntryOf(const ClWidget* widget) {
  for (int32_t i = 0; i < g_focusCount; ++i) {
    if (g_focus[i].widget == widget) return &g_focus[i];
  }
  return nullptr;
}

// [SECTION] Exclusivity

bool uiExclusiveClickableContains(const ClWidget* widget) {
  for (int32_t i = 0; i < uiExclusiveClickable.count; ++i) {
    if (uiExclusiveClickable.data[i] == widget) return true;
  }
  return false;
}

// 1 means the widget is in the list, whether added now or earlier; 0 means null or a failed push.
int32_t uiExclusiveClickableAdd(ClWidget* widget) {
  if (!widget) return 0;
  if (uiExclusiveClickableContains(widget)) return 1;
  return growArrayPush(&uiExclusiveClickable, widget);
}

void uiExclusiveClickableClear() {
  // The block is kept for later adds; first and last would otherwise point at removed elements.
  uiExclusiveClickable.count = 0;
  uiExclusiveClickable.first = nullptr;
  uiExclusiveClickable.last = nullptr;
}

// [SECTION] Switching

void ClWidget::switchTo(ClWidget* target) { switchWith(this, target, true); }

void ClWidget::switchToKeepFocus(ClWidget* target) { switchWith(this, target, false); }

void ClWidget::switchToNextChild() {
  for (int32_t i = 0; i < switchEntries.count; ++i) {
    if (switchEntries.items[i].state != UI_SWITCH_SHOWN) continue;
    // No wrap-around: with three entries, 1 leads to 2, but 2 stays. Nothing happens either while
    // no entry is fully shown, as during a transition.
    if (i + 1 < switchEntries.count) switchTo(switchEntries.items[i + 1].child);
    return;
  }
}

void ClWidget::switchToPrevChild() {
  for (int32_t i = 0; i < switchEntries.count; ++i) {
    if (switchEntries.items[i].state != UI_SWITCH_SHOWN) continue;
    if (i > 0) switchTo(switchEntries.items[i - 1].child);
    return;
  }
}

void ClWidget::switchBackToRemembered() {
  // Both widgets were stored as hashes by uiSwitchAndRemember; if either is no longer found, the
  // call ends before anything changes.
  ClWidget* switcher = uiFindWidgetByHash(rememberedSwitcherHash);
  ClWidget* target = uiFindWidgetByHash(rememberedChildHash);
  if (!switcher || !target) return;
  uiPushSwitchHistory(target);
  // Cleared before the switch, so a child remembered anew by a callback during switchTo is not
  // wiped.
  rememberedChildHash = 0;
  switcher->switchTo(target);
  uiPointerForgetHits();
}

// The tick's hand-over: switcher's entry `index` is transitioning out and its child is
// done.
void uiSwitchHandOverDefault(ClWidget* switcher, int32_t index) {
  UiArray<UiSwitchEntry>& entries = switcher->switchEntries;
  if (index < 0 || index >= entries.count) return;
  entries.items[index].child->fireEvent(kOnTransitionOutIsDone);
  entries.items[index].state = UI_SWITCH_OFF;
  // A callback of the event above may have completed another switch on this switcher, leaving -1
  // here and nothing to bring in.
  if (!targetInRange(switcher)) return;
  const int32_t at = switcher->switchTarget;
  ClWidget* target = entries.items[at].child;
  entries.items[at].state = UI_SWITCH_TRANSITION_IN;
  target->fireEvent(UI_EVENT_ON_TRANSITION_IN);
  if (target->getIntByHash(kDoNotAutomaticallyFocus) != 0) {
    // The flag holds for one arrival; the next one takes focus as usual.
    target->setFlagByHash(kDoNotAutomaticallyFocus, 0);
  } else {
    uiSetFocus(target, UI_SOURCE_ANY);
    target->fireEvent(kOnTransitionInDone);
  }
  if (target->transitionDone) {
    entries.items[at].state = UI_SWITCH_SHOWN;
    switcher->switchTarget = 0;
  }
}

void uiPushSwitchHistory(ClWidget* widget) {
  // Runs from the end so each slot is read before it is overwritten: pushing D onto A, B gives D,
  // A, B. The oldest falls out, and repeats are kept.
  for (int32_t i = UI_SWITCH_HISTORY_SLOTS - 1; i > 0; --i) uiSwitchHistory[i] = uiSwitchHistory[i - 1];
  uiSwitchHistory[0] = widget;
}

ClWidget* uiSwitchTopLevel(const char* name) {
  ClWidget* switcher = uiFindWidget("TopLevelSwitcher");
  ClWidget* target = name ? uiFindWidget(name) : nullptr;
  if (switcher && target) {
    uiPushSwitchHistory(target);
    switcher->switchTo(target);
    uiPointerForgetHits();
  }
  // Returned even when the switcher was not found, so a non-null result does not show that a
  // switch took place.
  return target;
}

ClWidget* uiSwitchByName(const char* switcherName, int32_t targetHash) {
  ClWidget* switcher = switcherName ? uiFindWidget(switcherName) : nullptr;
  ClWidget* target = uiFindWidgetByHash(targetHash);
  if (switcher && target) {
    uiPushSwitchHistory(target);
    switcher->switchTo(target);
    uiPointerForgetHits();
  }
  return target;
}

void uiSwitchAndRemember(ClWidget* switcher, ClWidget* target) {
  if (!switcher || !target) return;
  const ClWidget* remembered = nullptr;
  // Prefers the child fully shown and falls back to one on its way out. This has to come before
  // switchTo, which changes those states.
  for (int32_t pass = 0; pass < 2 && !remembered; ++pass) {
    const int32_t wanted = pass == 0 ? UI_SWITCH_SHOWN : UI_SWITCH_TRANSITION_OUT;
    for (int32_t i = 0; i < switcher->switchEntries.count; ++i) {
      if (switcher->switchEntries.items[i].state != wanted) continue;
      remembered = switcher->switchEntries.items[i].child;
      break;
    }
  }
  // The way back is kept in the opened widget itself, so switchBackToRemembered is called on that
  // widget.
  target->rememberedSwitcherHash = switcher->nameHash;
  target->rememberedChildHash = remembered ? remembered->nameHash : 0;
  uiPushSwitchHistory(target);
  switcher->switchTo(target);
  uiPointerForgetHits();
}
