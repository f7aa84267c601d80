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
int32_t uiCanvasDepth();
void uiCanvasPop();
