// Focus and screen switching.
//
// Pad events go to the widget that has focus for an input source; screens replace each
// other on switchers, widgets whose switch entries show one child at a time with out and
// in transitions. The front end hangs below one switcher, "TopLevelSwitcher".
//
// Focus list: up to 8 {source, widget} entries in insertion order; source 0..15 is a
// device slot, 16 any source. The widget of the first entry whose source is 16 or s has
// focus for s. A ninth concurrent entry is refused.
//
// Exclusivity: while uiExclusiveClickable is not empty only its widgets take focus,
// receive pad and pointer-enter events or are chosen by grid moves. While
// uiPointerExclusive is set, pointer-enter events and grid tables are limited to its
// subtree.
//
// Switch entry states and the function behind each change (switcher S, target T):
//   0 off -> 2 in        ClWidget::switchTo step 3, or the hand-over in S's tick
//   2 in  -> 1 shown     T's transitionDone set: switchTo at once, or S's tick
//   1 shown -> 3 out     switchTo step 2 (the last shown entry)
//   3 out -> 0 off       the child's transitionDone set: switchTo at once, or the
//                        hand-over, which then starts T's in-transition
//   2 -> 1 and 3 -> 0    silently, at the start of every switchTo (an interrupted
//                        switch fires no done events)
// Transitions fire onTransitionOut, onTransitionOutIsDone, onTransitionIn and
// onTransitionInDoneAndIAmInFocus on the children; the transition callbacks clear and
// set each child's transitionDone. An in-transition starts only while S.switchTarget
// names one of its entries, so a callback that switches S again mid-switch cannot send
// it outside them. A switchTo to a widget that is not one of S's entries does nothing.
//
// Every switch forgets this frame's pointer hits (ui/pointer.h). Main thread only;
// re-entrant (transition events may switch or focus again).
//
// [SECTION] Focus        UiFocusEntry, uiSetFocus, uiFocusFor, ClWidget::loseFocus
// [SECTION] Exclusivity  uiExclusiveClickable, uiPointerExclusive
// [SECTION] Switching    uiSwitchTopLevel, uiSwitchByName, uiSwitchAndRemember, history
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"

class ClWidget;

// [SECTION] Focus

constexpr int32_t UI_FOCUS_MAX_ENTRIES = 8;
constexpr int32_t UI_SOURCE_ANY = 16;
constexpr int32_t UI_SOURCE_COUNT = 16;

struct UiFocusEntry {
  int32_t inputSource; // 0..15, or 16 for any
  ClWidget* widget;
};

// Gives widget focus for source (0..15 or 16):
//  1. nothing while the exclusive-clickable list is not empty and lacks widget;
//  2. nothing when an entry holds widget with source 16 or this source;
//  3. the widget of the first entry whose source is 16 or this source loses focus;
//  4. {source, widget} is appended and onFocus fires on widget - unless the list already
//     holds 8 entries, when nothing is appended.
// A null widget is ignored.
void uiSetFocus(ClWidget* widget, int32_t source);
// The widget with focus for source (the first entry whose source is 16 or source), or
// null.
ClWidget* uiFocusFor(int32_t source);
int32_t uiFocusCount();
// Entry index (0 .. count - 1), or null.
const UiFocusEntry* uiFocusEntryAt(int32_t index);
// The first entry holding widget, or null.
const UiFocusEntry* uiFocusEntryOf(const ClWidget* widget);

// [SECTION] Exclusivity

extern GrowArray<ClWidget*> uiExclusiveClickable;
extern ClWidget* uiPointerExclusive;
bool uiExclusiveClickableContains(const ClWidget* widget);
// Appends widget unless it is null or already listed. 1 when listed afterwards.
int32_t uiExclusiveClickableAdd(ClWidget* widget);
// Empties the list; its storage stays.
void uiExclusiveClickableClear();

// [SECTION] Switching

constexpr int32_t UI_SWITCH_HISTORY_SLOTS = 8;
// Slot 0 newest; all null after uiInit.
extern ClWidget* uiSwitchHistory[UI_SWITCH_HISTORY_SLOTS];
// Slots 0..6 move to 1..7 (slot 7's widget is dropped); widget goes into slot 0.
void uiPushSwitchHistory(ClWidget* widget);

// "TopLevelSwitcher" switches to the widget called name (pushed on the history). The
// target, or null when no widget has that name; nothing switches unless both exist.
ClWidget* uiSwitchTopLevel(const char* name);
// The same with a named switcher and a target found by hash; the target or null.
ClWidget* uiSwitchByName(const char* switcherName, int32_t targetHash);
// Switches and makes the target remember the switcher and the child shown (or, when
// none is shown, transitioning out) so that ClWidget::switchBackToRemembered returns.
void uiSwitchAndRemember(ClWidget* switcher, ClWidget* target);

// Called once for every switch of a switcher to one of its entries (every form above,
// the history returns of the front end included), before any transition event fires.
// For diagnosis (the program's trace); null turns it off. Survives uiInit/uiShutdown.
using UiSwitchObserver = void (*)(const ClWidget* switcher, const ClWidget* target);
void uiSetSwitchObserver(UiSwitchObserver observer);
