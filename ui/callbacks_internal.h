// The system callbacks' argument readers and the callbacks of callbacks_values.cpp, for
// the registrar and the tests.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;

// The call carries at least n arguments.
inline bool uiCallHas(const UiEventCall* call, int32_t n) {
  return call && call->args && call->argCount >= n;
}
// The text of argument i when it is a text argument; null when missing or of another
// type.
inline const char* uiCallText(const UiEventCall* call, int32_t i) {
  if (!uiCallHas(call, i + 1) || call->args[i].type != UI_ARG_TEXT || !call->args[i].text) return nullptr;
  return call->args[i].text;
}
// The widget named by argument i's 4 bytes, or null (also for a missing argument).
ClWidget* uiCallWidget(const UiEventCall* call, int32_t i);
// Argument i's 4 bytes as a flag (0 or 1).
inline int32_t uiCallFlag(const UiEventCall* call, int32_t i) { return uiArgInt(call, i) != 0 ? 1 : 0; }

// Values, events and transitions.
void systemSetGlobalValue(ClWidget* self, const UiEventCall* call);
void systemSetLocalValue(ClWidget* self, const UiEventCall* call);
void systemSaveWhichLogicalPadIntoGlobalVariable(ClWidget* self, const UiEventCall* call);
void systemForwardEvent(ClWidget* self, const UiEventCall* call);
void systemForwardEventToParent(ClWidget* self, const UiEventCall* call);
void systemDoDeferredEventCallSystemClock(ClWidget* self, const UiEventCall* call);
void systemDoDeferredEventCallGameplayClock(ClWidget* self, const UiEventCall* call);
void systemCallEvent(ClWidget* self, const UiEventCall* call);
void systemImmediateTransitionIn(ClWidget* self, const UiEventCall* call);
void systemImmediateTransitionOut(ClWidget* self, const UiEventCall* call);
void systemChildrenTransitionIn(ClWidget* self, const UiEventCall* call);
void systemChildrenTransitionOut(ClWidget* self, const UiEventCall* call);
void systemSetTransitionDoneBasedOnChildren(ClWidget* self, const UiEventCall* call);
void systemSetTransitionDoneWhenInterpolationsAreDone(ClWidget* self, const UiEventCall* call);
void systemSetTransitionDoneAndClickEventMaskAfterTimer(ClWidget* self, const UiEventCall* call);
