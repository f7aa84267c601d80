// The engine's own script callbacks, whose names begin with system: visibility,
// switching, focus, pointer, sounds and texts, values, forwarded and deferred events,
// transitions, and the grid handlers. Layouts name them in their events.
//
// Calling convention (every system callback): fn(self, call), self the widget the event
// fired on, call the layout's call (null when the callback runs as an event's default).
//  - A call with fewer arguments than the callback reads, or a null call where it reads
//    arguments, makes it do nothing. A name read as text (a value, event, cue or sound
//    name) must be a text argument; another type counts as missing.
//  - Other arguments are read as their 4 value bytes whatever their type: a widget is a
//    name hash looked up in the widget map (a name that is not there: nothing happens),
//    a flag is non-zero for on.
//  - The forwarding, deferred-event and value-setting callbacks read the argument types
//    as described beside them.
//
// Registrars (the front end's uiRegisterAllCallbacks calls both during uiInit; tools
// and tests install a registrar that does):
//  - uiRegisterSystemCallbacks: the 47 names of kUiSystemCallbackNames, in that order
//    ("systemRemovePointerExclusivity" and "systemClearPointerExclusive" name one
//    function).
//  - uiRegisterGridCallbacks: the 7 names of kUiGridCallbackNames.
//  - uiRegisterWidgetCallbacks and uiRegisterSplashCallbacks: see below.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t UI_SYSTEM_CALLBACK_COUNT = 47;
constexpr int32_t UI_GRID_CALLBACK_COUNT = 7;
constexpr int32_t UI_WIDGET_CALLBACK_COUNT = 69;
constexpr int32_t UI_SPLASH_CALLBACK_COUNT = 6;

extern const char* const kUiSystemCallbackNames[UI_SYSTEM_CALLBACK_COUNT];
extern const char* const kUiGridCallbackNames[UI_GRID_CALLBACK_COUNT];
// The widget-type callbacks (buttons, images, windows, texts and text files, scroll areas,
// texture animations) in the front-end registrar's order, and the splash callbacks.
extern const char* const kUiWidgetCallbackNames[UI_WIDGET_CALLBACK_COUNT];
extern const char* const kUiSplashCallbackNames[UI_SPLASH_CALLBACK_COUNT];

// Register through uiRegisterCallback; call only while uiInit runs its registrar.
void uiRegisterSystemCallbacks();
void uiRegisterGridCallbacks();
// The 69 names of kUiWidgetCallbackNames in order (several names share one function: the
// button and image pointer, tooltip and colour callbacks, the image and text pulse, the
// window and scroll-area unregister), and the 6 splash names.
void uiRegisterWidgetCallbacks();
void uiRegisterSplashCallbacks();

// The text systemSetBuildNumberText writes.
constexpr const char* UI_BUILD_NUMBER_TEXT = "v1.09.00";
