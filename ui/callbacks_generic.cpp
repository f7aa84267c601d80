// System callbacks: visibility, switching, focus, pointer, sounds and texts, the grid
// handlers, and the two registrars.
//
// [SECTION] Visibility
// [SECTION] Switching
// [SECTION] Focus
// [SECTION] Pointer
// [SECTION] Sounds, texts and clones
// [SECTION] Grid
// [SECTION] Registrars

#include "ui/callbacks.h"

#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "media/input/monkey.h"
#include "ui/callbacks_internal.h"
#include "ui/focus.h"
#include "ui/grid.h"
#include "ui/pointer.h"
#include "ui/ui.h"
#include "ui/widget.h"

namespace {

// [SECTION] Visibility

void systemBecomeVisible(ClWidget* self, const UiEventCall*) {
  // The test is against 1, not for nonzero, so any other stored value is rewritten to 1, while a
  // widget already at 1 is spared another setVisible call.
  if (self && self->visible != 1) self->setVisible(1);
}

// Covers self and its direct children; the loop does not visit grandchildren. Each child goes
// through the handler above, which also skips null entries and children already at 1.
void systemBecomeVisibleAndChildren(ClWidget* self, const UiEventCall* call) {
  if (!self) return;
  systemBecomeVisible(self, call);
  for (int32_t i = 0; i < self->children.count; ++i) systemBecomeVisible(self->children.items[i], call);
}

// Flag on self when it differs, then recursively on each direct child.
void visibleAndOnAllChildren(ClWidget* w, int32_t flag) {
  // Only the call on w depends on the comparison. The loop runs either way, so a parent that
  // already has the flag still pushes it down to children that differ.
  if (flag != w->visible) w->setVisible(flag);
  for (int32_t i = 0; i < w->children.count; ++i) w->children.items[i]->setVisibleRecursively(flag);
}

// The target is the widget in argument 0, not self, and the flag is argument 1. With fewer than
// two arguments, or a widget that does not resolve, nothing changes.
void systemSetVisible(ClWidget*, const UiEventCall* call) {
  if (!uiCallHas(call, 2)) return;
  if (ClWidget* w = uiCallWidget(call, 0)) w->setVisible(uiCallFlag(call, 1));
}

// Since the target is self, the flag sits in argument 0. In systemSetVisibleRecursively below,
// argument 0 is the widget and the flag moves to argument 1; both then share
// visibleAndOnAllChildren.
void systemSetVisibleAndOnAllChildren(ClWidget* self, const UiEventCall* call) {
  if (self && uiCallHas(call, 1)) visibleAndOnAllChildren(self, uiCallFlag(call, 0));
}

void systemSetVisibleRecursively(ClWidget*, const UiEventCall* call) {
  if (!uiCallHas(call, 2)) return;
  if (ClWidget* w = uiCallWidget(call, 0)) visibleAndOnAllChildren(w, uiCallFlag(call, 1));
}

// [SECTION] Switching

// The switcher and target of arguments 0 and 1; false unless both exist.
bool switchPair(const UiEventCall* call, ClWidget** switcher, ClWidget** target) {
  // On this early return neither out-pointer has been written, so callers may read them only after
  // a true result. After true, both are non-null and need no further test.
  if (!uiCallHas(call, 2)) return false;
  *switcher = uiCallWidget(call, 0);
  *target = uiCallWidget(call, 1);
  return *switcher && *target;
}

// The history push comes before switchTo, so any code that the switch triggers already runs with
// the push done. Keep that order in systemSwitchKeepFocus too.
void systemSwitch(ClWidget*, const UiEventCall* call) {
  ClWidget *switcher, *target;
  if (!switchPair(call, &switcher, &target)) return;
  uiPushSwitchHistory(target);
  switcher->switchTo(target);
}

void systemSwitchKeepFocus(ClWidget*, const UiEventCall* call) {
  ClWidget *switcher, *target;
  if (!switchPair(call, &switcher, &target)) return;
  uiPushSwitchHistory(target);
  switcher->switchToKeepFocus(target);
}

// A request that arrives while an entry of the switcher is moving in or out is dropped, not
// queued; the caller has to send it again. This path does not call uiPushSwitchHistory, unlike the
// two handlers above.
void systemSwitchIfNotTransitioning(ClWidget*, const UiEventCall* call) {
  ClWidget *switcher, *target;
  if (!switchPair(call, &switcher, &target)) return;
  // One moving entry is enough to refuse. With states shown, transition out, transition in, the
  // loop returns at index 1 and switchTo is not reached.
  for (int32_t i = 0; i < switcher->switchEntries.count; ++i) {
    const int32_t state = switcher->switchEntries.items[i].state;
    if (state == UI_SWITCH_TRANSITION_IN || state == UI_SWITCH_TRANSITION_OUT) return;
  }
  switcher->switchTo(target);
}

// The switcher is argument 0, not self. No argument count is checked here; the null test on the
// result of uiCallWidget is the guard.
void systemSwitchToNextChild(ClWidget*, const UiEventCall* call) {
  if (ClWidget* switcher = uiCallWidget(call, 0)) switcher->switchToNextChild();
}

void systemSwitchToPrevChild(ClWidget*, const UiEventCall* call) {
  if (ClWidget* switcher = uiCallWidget(call, 0)) switcher->switchToPrevChild();
}

// Goes through uiSwitchAndRemember instead of switchTo. The handler below is its counterpart and
// takes only a widget, since switchBackToRemembered needs no target passed in.
void systemSwitchAndRememberWidgetSwitchedFrom(ClWidget*, const UiEventCall* call) {
  ClWidget *switcher, *target;
  if (switchPair(call, &switcher, &target)) uiSwitchAndRemember(switcher, target);
}

void systemSwitchBackToRememberedWidgetSwitchedFrom(ClWidget*, const UiEventCall* call) {
  if (ClWidget* w = uiCallWidget(call, 0)) w->switchBackToRemembered();
}

// [SECTION] Focus

void systemSetFocus(ClWidget*, const UiEventCall* call) {
  ClWidget* w = uiCallWidget(call, 0);
  // A widget whose visible flag is 0 is refused, so focus stays where it was. A widget must
  // therefore be shown before this event is sent to it.
  if (w && w->visible) uiSetFocus(w, UI_SOURCE_ANY);
}

// Takes self as it is, without the visible test that systemSetFocus makes.
void systemGrabFullFocus(ClWidget* self, const UiEventCall*) { uiSetFocus(self, UI_SOURCE_ANY); }

// Gives focus to the child of the first entry in state UI_SWITCH_SHOWN and stops there. Entries
// still in transition do not count, so if none is fully shown, focus is left alone.
void systemSetFocusToSwitchedChild(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  for (int32_t i = 0; i < self->switchEntries.count; ++i) {
    if (self->switchEntries.items[i].state != UI_SWITCH_SHOWN) continue;
    uiSetFocus(self->switchEntries.items[i].child, UI_SOURCE_ANY);
    return;
  }
}

// Finds the first focus entry held for UI_SOURCE_ANY and decides on that one alone: the return
// follows whether or not it belongs to self. Entries for a particular input source are skipped,
// and a widget without a parent keeps its focus.
void systemSetFocusToParentIfInFocus(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  for (int32_t i = 0; i < uiFocusCount(); ++i) {
    const UiFocusEntry* entry = uiFocusEntryAt(i);
    if (entry->inputSource != UI_SOURCE_ANY) continue;
    if (entry->widget == self && self->parent) uiSetFocus(self->parent, UI_SOURCE_ANY);
    return;
  }
}

// Three conditions must hold in turn: the widget names a default button, the last event came from
// a valid input slot, and that slot's type qualifies or the widget's own property overrides the
// type.
void systemSetFocusToDefaultButtonIfOneIsDefinedAndControllerIsUsed(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const char* name = self->getString("defaultButtonWidgetName");
  if (!name || !name[0]) return;
  const int32_t source = uiLastEventSource;
  // The source is about to index inputSlots.type, so values below 0 or from INPUT_SLOT_COUNT
  // upward must leave here.
  if (source < 0 || source >= INPUT_SLOT_COUNT) return;
  const int32_t type = inputSlots.type[source];
  // A keyboard counts the same as a controller. For other slot types, focus moves only when
  // alwaysSetFocusToDefaultButton is nonzero; it defaults to 0 when absent.
  const bool go = type == INPUT_SLOT_CONTROLLER || self->getIntOr("alwaysSetFocusToDefaultButton", 0) != 0 ||
                  type == INPUT_SLOT_KEYBOARD;
  if (go) uiSetFocus(uiFindWidget(name), UI_SOURCE_ANY);
}

// [SECTION] Pointer

void systemResetPointerFocus(ClWidget*, const UiEventCall*) { uiPointerForgetHits(); }

void systemSetPointerDisplay(ClWidget*, const UiEventCall*) { uiDetectorDebugDisplay = 0; }

// Without an argument the current exclusive widget stays. With an argument that resolves to no
// widget, null is stored, which has the same effect as systemClearPointerExclusive.
void systemSetWidgetAsPointerExclusive(ClWidget*, const UiEventCall* call) {
  if (uiCallHas(call, 1)) uiPointerExclusive = uiCallWidget(call, 0);
}

// Registered under two names, so a change here alters both events.
void systemClearPointerExclusive(ClWidget*, const UiEventCall*) { uiPointerExclusive = nullptr; }

void systemAddWidgetToExclusiveClickableList(ClWidget*, const UiEventCall* call) {
  uiExclusiveClickableAdd(uiCallWidget(call, 0));
}

void systemClearExclusiveWidgetList(ClWidget*, const UiEventCall*) { uiExclusiveClickableClear(); }

void systemLockPointer(ClWidget*, const UiEventCall*) { uiPointerLock(); }

void systemUnlockPointer(ClWidget*, const UiEventCall*) { uiPointerUnlock(); }

// Does nothing, but its table entry keeps the name registered.
void systemMovePointer(ClWidget*, const UiEventCall*) {}

// [SECTION] Sounds, texts and clones

void systemPlayOneShotSound(ClWidget*, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  // While the monkey is active no cue is played; the same test silences systemPlayEventOneShot.
  if (name && !monkeyIsActive()) ClAudioManager::playCue(name);
}

void systemPlayEventOneShot(ClWidget*, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  if (name && !monkeyIsActive()) ClAudioManager::playEventOneShot(name);
}

void systemSetBuildNumberText(ClWidget*, const UiEventCall* call) {
  // The text comes from the constant, so the call supplies only the widget that shows it.
  if (ClWidget* w = uiCallWidget(call, 0)) w->setDynamicText(UI_BUILD_NUMBER_TEXT);
}

void systemRecursivelyDestroyAllClonedChildWidgets(ClWidget* self, const UiEventCall*) {
  if (self) self->destroyClonedChildren();
}

void systemIdle(ClWidget*, const UiEventCall*) {}

// [SECTION] Grid

void systemGridRegisterChildren(ClWidget* self, const UiEventCall*) { uiGridRegisterChildren(self); }

// Differs from the handler above in taking the grid from argument 0 instead of self.
void systemGridRegisterChildrenOfThisGrid(ClWidget*, const UiEventCall* call) {
  if (ClWidget* w = uiCallWidget(call, 0)) uiGridRegisterChildren(w);
}

// The optional sound flag: an int above 0, a float above 0.0; absent or another type on.
bool soundFlag(const UiEventCall* call) {
  // This test must stay first, because the lines below read args[0]. A missing flag means sound
  // on.
  if (!uiCallHas(call, 1)) return true;
  if (call->args[0].type == UI_ARG_INT) return uiArgInt(call, 0) > 0;
  // Floats have their own branch so that fractions count: 0.5 gives true, where a conversion to
  // int would give 0. An int 0 or -1 gives false, and a text argument falls through to true.
  if (call->args[0].type == UI_ARG_FLOAT) return uiArgFloat(call, 0) > 0.0f;
  return true;
}

// The four direction handlers differ only in the constant handed to uiGridMove; each reads the
// optional sound flag from argument 0.
void systemGridHandleLeft(ClWidget* self, const UiEventCall* call) { uiGridMove(self, UI_GRID_LEFT, soundFlag(call)); }
void systemGridHandleRight(ClWidget* self, const UiEventCall* call) { uiGridMove(self, UI_GRID_RIGHT, soundFlag(call)); }
void systemGridHandleDown(ClWidget* self, const UiEventCall* call) { uiGridMove(self, UI_GRID_DOWN, soundFlag(call)); }
void systemGridHandleUp(ClWidget* self, const UiEventCall* call) { uiGridMove(self, UI_GRID_UP, soundFlag(call)); }

void systemSetFocusAndSnapPointer(ClWidget*, const UiEventCall* call) {
  ClWidget* w = uiCallWidget(call, 0);
  // A widget that already has a focus entry is left alone, so repeated events do not set its focus
  // again. Visibility is not tested.
  if (w && !uiFocusEntryOf(w)) uiSetFocus(w, UI_SOURCE_ANY);
}

// [SECTION] Registrars

constexpr UiCallback kSystemCallbacks[UI_SYSTEM_CALLBACK_COUNT] = {
    systemIdle,
    systemSetGlobalValue,
    systemSetLocalValue,
    systemForwardEvent,
    systemForwardEventToParent,
    systemDoDeferredEventCallSystemClock,
    systemDoDeferredEventCallGameplayClock,
    systemCallEvent,
    systemImmediateTransitionIn,
    systemImmediateTransitionOut,
    systemChildrenTransitionIn,
    systemChildrenTransitionOut,
    systemSetTransitionDoneBasedOnChildren,
    systemSetTransitionDoneWhenInterpolationsAreDone,
    systemSetTransitionDoneAndClickEventMaskAfterTimer,
    systemSetPointerDisplay,
    systemSetFocus,
    systemGrabFullFocus,
    systemSwitch,
    systemSwitchKeepFocus,
    systemSwitchIfNotTransitioning,
    systemSwitchToNextChild,
    systemSwitchToPrevChild,
    systemSwitchAndRememberWidgetSwitchedFrom,
    systemSwitchBackToRememberedWidgetSwitchedFrom,
    systemSetFocusToSwitchedChild,
    systemSetFocusToParentIfInFocus,
    systemResetPointerFocus,
    systemSetFocusToDefaultButtonIfOneIsDefinedAndControllerIsUsed,
    systemSetWidgetAsPointerExclusive,
    systemClearPointerExclusive, // as systemRemovePointerExclusivity
    systemClearPointerExclusive,
    systemAddWidgetToExclusiveClickableList,
    systemClearExclusiveWidgetList,
    systemSaveWhichLogicalPadIntoGlobalVariable,
    systemLockPointer,
    systemUnlockPointer,
    systemMovePointer,
    systemBecomeVisible,
    systemBecomeVisibleAndChildren,
    systemSetVisible,
    systemSetVisibleAndOnAllChildren,
    systemSetVisibleRecursively,
    systemPlayOneShotSound,
    systemPlayEventOneShot,
    systemSetBuildNumberText,
    systemRecursivelyDestroyAllClonedChildWidgets,
};

// Must keep the order of kUiGridCallbackNames, since the registrar pairs the two by index.
constexpr UiCallback kGridCallbacks[UI_GRID_CALLBACK_COUNT] = {
    systemGridRegisterChildren, systemGridRegisterChildrenOfThisGrid,
    systemGridHandleLeft,       systemGridHandleRight,
    systemGridHandleDown,       systemGridHandleUp,
    systemSetFocusAndSnapPointer,
};

} // namespace

// Runs parallel to kSystemCallbacks: entry i names the function at i. A new callback goes at the
// same position in both, with the count raised. Too many entries fail to compile, but too few
// leave null at the end, which the registrar would pass on. Indices 30 and 31 are two names for
// systemClearPointerExclusive.
const char* const kUiSystemCallbackNames[UI_SYSTEM_CALLBACK_COUNT] = {
    "systemIdle",
    "systemSetGlobalValue",
    "systemSetLocalValue",
    "systemForwardEvent",
    "systemForwardEventToParent",
    "systemDoDeferredEventCallSystemClock",
    "systemDoDeferredEventCallGameplayClock",
    "systemCallEvent",
    "systemImmediateTransitionIn",
    "systemImmediateTransitionOut",
    "systemChildrenTransitionIn",
    "systemChildrenTransitionOut",
    "systemSetTransitionDoneBasedOnChildren",
    "systemSetTransitionDoneWhenInterpolationsAreDone",
    "systemSetTransitionDoneAndClickEventMaskAfterTimer",
    "systemSetPointerDisplay",
    "systemSetFocus",
    "systemGrabFullFocus",
    "systemSwitch",
    "systemSwitchKeepFocus",
    "systemSwitchIfNotTransitioning",
    "systemSwitchToNextChild",
    "systemSwitchToPrevChild",
    "systemSwitchAndRememberWidgetSwitchedFrom",
    "systemSwitchBackToRememberedWidgetSwitchedFrom",
    "systemSetFocusToSwitchedChild",
    "systemSetFocusToParentIfInFocus",
    "systemResetPointerFocus",
    "systemSetFocusToDefaultButtonIfOneIsDefinedAndControllerIsUsed",
    "systemSetWidgetAsPointerExclusive",
    "systemRemovePointerExclusivity",
    "systemClearPointerExclusive",
    "systemAddWidgetToExclusiveClickableList",
    "systemClearExclusiveWidgetList",
    "systemSaveWhichLogicalPadIntoGlobalVariable",
    "systemLockPointer",
    "systemUnlockPointer",
    "systemMovePointer",
    "systemBecomeVisible",
    "systemBecomeVisibleAndChildren",
    "systemSetVisible",
    "systemSetVisibleAndOnAllChildren",
    "systemSetVisibleRecursively",
    "systemPlayOneShotSound",
    "systemPlayEventOneShot",
    "systemSetBuildNumberText",
    "systemRecursivelyDestroyAllClonedChildWidgets",
};

const char* const kUiGridCallbackNames[UI_GRID_CALLBACK_COUNT] = {
    "systemGridRegisterChildren", "systemGridRegisterChildrenOfThisGrid",
    "systemGridHandleLeft",       "systemGridHandleRight",
    "systemGridHandleDown",       "systemGridHandleUp",
    "systemSetFocusAndSnapPointer",
};

// Relies on both tables being complete up to the count; no entry is tested before it is
// registered.
void uiRegisterSystemCallbacks() {
  for (int32_t i = 0; i < UI_SYSTEM_CALLBACK_COUNT; ++i) uiRegisterCallback(kUiSystemCallbackNames[i], kSystemCallbacks[i]);
}

// Separate from the system registrar, so both must be called for the full set of names.
void uiRegisterGridCallbacks() {
  for (int32_t i = 0; i < UI_GRID_CALLBACK_COUNT; ++i) uiRegisterCallback(kUiGridCallbackNames[i], kGridCallbacks[i]);
}
