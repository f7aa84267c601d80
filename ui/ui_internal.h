// UI internals shared by the ui files and their tests; no promise to anyone else.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "foundation/containers/hash_map.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/widget.h"

// -- debug lines --
// One line of diagnosis (a refused layout, a dropped dispatch). The default sink writes
// "ui: <text>" to stderr; tests install their own. Null restores the default.
using UiDebugSink = void (*)(const char* line);
UiDebugSink uiSetDebugSink(UiDebugSink sink);
void uiDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// -- registry --
// nameHash -> UiCallbackEntry* (first capacity 1024).
extern GrowHashMap uiCallbackMap;
int32_t uiCallbackRegistryInit();
void uiCallbackRegistryFree();
// Dispatch nesting right now (0 outside any dispatch).
int32_t uiEventNesting();

// -- forwarding stack and deferred events --
extern GrowArray<ClWidget*> uiForwardingStack;
void uiDeferredEventsInit();
void uiDeferredEventsClear();

// -- layouts --
// Empties the pool (uiInit) and releases every loaded layout (uiShutdown, after the
// widgets are gone).
void uiLayoutPoolInit();
void uiLayoutPoolRelease();
// From here until the next uiLayoutPoolInit every load is refused (shut-down is
// running the widgets' onDestroy).
void uiLayoutPoolClose();
// The clone pass: each widget is built as a temporary, onLoad fires on it, its colour
// and pair interpolators and its values of types 0-4, 6, 7, 10 and 11 are copied into
// the registered widget of the same name, and it is released; the layout itself is
// released afterwards. Nothing in the program sets it.
void uiSetLayoutCloneMode(int32_t on);
void uiApplyToRegisteredWidget(const ClWidget* source, ClWidget* target);

// -- widgets --
// Allocates (heap 4) and constructs a widget; null when heap 4 refuses.
ClWidget* uiWidgetCreate();
// Destructs and frees (after uninit or releaseContents); drops its deferred events.
void uiWidgetDestroy(ClWidget* widget);

// The switch hand-over that a finished out-transition starts (the switching code
// installs it): switcher's entry index has state 3 and its child's transitionDone set.
using UiSwitchHandOver = void (*)(ClWidget* switcher, int32_t entryIndex);
void uiSetSwitchHandOver(UiSwitchHandOver handOver);
void uiRunSwitchHandOver(ClWidget* switcher, int32_t entryIndex);

// The canvas-stack seams ClWidget::render uses.

// -- dispatch observer --
// Called for every dispatch on a widget that has the event (an event value), before its
// callbacks run: the diagnostic runner's trace and count. Null turns it off.
using UiDispatchObserver = void (*)(const ClWidget* widget, int32_t eventHash);
void uiSetDispatchObserver(UiDispatchObserver observer);
// The name of an event the UI fires itself (onLoad, the pad events, ...), or null.
const char* uiFixedEventName(int32_t eventHash);

// -- start-up and shut-down steps of the modules --
void uiFocusReset();      // focus list, exclusivity and switch history emptied
void uiFocusShutdown();   // the same, and the exclusive-clickable list's storage freed
void uiDetectorsReset();  // grid, pool, hit lists and pointers cleared
void uiDetectorsReleaseAll();
// uiTick's steps 2 and 3.
void uiDispatchPointerEvents();
void uiDispatchPadEvents();
// The tick's hand-over of a finished out-transition (ui/focus.h), run unless a test
// installed another (uiSetSwitchHandOver).
void uiSwitchHandOverDefault(ClWidget* switcher, int32_t entryIndex);

// -- images (the records come with the image code) --
// nameHash of an image name -> its UiImage record (one heap-4 block each).
extern GrowHashMap uiImageMap;
// Plain [0] and localised [1] names queued for loading: nameHash -> a heap-4 copy.
extern GrowHashMap uiDeferredImages[2];
