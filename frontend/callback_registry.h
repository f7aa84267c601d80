// The registrar uiInit calls (installed with uiSetCallbackRegistrar): every callback a
// layout may name, the engine's and the front end's, in a fixed order:
//  1. the text-alignment hashes of "L", "R" and "C";
//  2. uiRegisterSystemCallbacks (47 names);
//  3. the 69 widget-type names (the UI's kUiWidgetCallbackNames), through the widget layer's
//     registrar once it is installed (frontEndSetLaterHooks), else with the shared empty
//     function;
//  4. uiRegisterGridCallbacks (7 names);
//  5. the alignment hashes again;
//  6. the 114 front-end names: the 6 splash names (the splash registrar, or the empty
//     function), then kFrontEndCallbacks in order.
// A name a later screen fills is listed in kFrontEndCallbacks with frontEndEmptyCallback
// until that screen exists; replacing the function in its row is all it takes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

#include "ui/callbacks.h"

constexpr int32_t FRONTEND_WIDGET_TYPE_CALLBACKS = UI_WIDGET_CALLBACK_COUNT;
constexpr int32_t FRONTEND_SPLASH_CALLBACKS = UI_SPLASH_CALLBACK_COUNT;
constexpr int32_t FRONTEND_OWN_CALLBACKS = 108;
constexpr int32_t FRONTEND_CALLBACKS = FRONTEND_SPLASH_CALLBACKS + FRONTEND_OWN_CALLBACKS; // 114


struct FrontEndCallbackRow {
  const char* name;
  UiCallback fn;
};
extern const FrontEndCallbackRow kFrontEndCallbacks[FRONTEND_OWN_CALLBACKS];

// The pairs of names that share one function (widget-type names and front-end names).
constexpr int32_t FRONTEND_SHARED_PAIRS = 7;
extern const char* const kFrontEndSharedPairs[FRONTEND_SHARED_PAIRS][2];

// The function of every name whose effect reads nothing: returns at once.
void frontEndEmptyCallback(ClWidget* self, const UiEventCall* call);

// The registrar. Registers 183 names of its own besides the system and grid ones.
void uiRegisterAllCallbacks();
