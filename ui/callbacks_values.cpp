// System callbacks: values, forwarded and deferred events, and the transition protocol.

#include <cstring>

#include "ui/callbacks_internal.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace {

// These callbacks let a widget's event calls store values, pass events on and run transitions. The
// two value setters share setTyped, and the deferred pair differs only in the clock given to
// queueDeferred. Transitions communicate through transitionDone and transitioningOut: a starting
// callback sets the direction and clears transitionDone, then a completion callback, called until
// its condition holds, sets it and hides a widget that was going out. The immediate versions do
// both in one call.
constexpr int32_t kTransitionTimer = nameHash("transitionTimer");

// Sets value `name` of w with the type of arg: int, float, text or name hash; any other
// type sets nothing.
void setTyped(ClWidget* w, const char* name, const UiEventArg& arg) {
  int32_t bits = 0;
  // The argument holds raw bytes whose meaning depends on its type; memcpy reads them without
  // alignment or aliasing trouble.
  std::memcpy(&bits, arg.value, sizeof bits);
  switch (arg.type) {
    case UI_ARG_INT: w->setInt(name, bits); break;
    case UI_ARG_FLOAT: {
      float value = 0.0f;
      std::memcpy(&value, arg.value, sizeof value);
      w->setFloat(name, value);
      break;
    }
    case UI_ARG_TEXT: w->setString(name, arg.text ? arg.text : ""); break;
    case UI_ARG_HASH: w->setHash(name, bits); break;
    default: break;
  }
}

void setValueFromCall(ClWidget* w, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  // The widget is tested here because systemSetLocalValue passes self on unchecked.
  if (!w || !name || !uiCallHas(call, 2)) return;
  setTyped(w, name, call->args[1]);
}

// A forwarding flag: an int argument present at index turns it off when not above 0;
// any other argument, or none, leaves it on.
bool forwardFlag(const UiEventCall* call, int32_t index) {
  if (!uiCallHas(call, index + 1) || call->args[index].type != UI_ARG_INT) return true;
  return uiArgInt(call, index) > 0;
}

void queueDeferred(ClWidget* self, const UiEventCall* call, int32_t clock) {
  if (!self || !uiCallHas(call, 2)) return;
  const UiEventArg& event = call->args[0];
  // An event argument that is neither text nor hash leaves -1, and the event is queued with that.
  int32_t hash = -1;
  if (event.type == UI_ARG_TEXT) {
    hash = nameHash(event.text ? event.text : "");
  } else if (event.type == UI_ARG_HASH) {
    hash = uiArgInt(call, 0);
  }
  float delay = 0.0f;
  // An int 2 and a float 2.0 both give a delay of 2.0; any other type gives 0.
  if (call->args[1].type == UI_ARG_INT) {
    delay = static_cast<float>(uiArgInt(call, 1));
  } else if (call->args[1].type == UI_ARG_FLOAT) {
    delay = uiArgFloat(call, 1);
  }
  uiQueueDeferredEvent(self, hash, delay, clock);
}

void childrenVisibleRecursively(ClWidget* self, int32_t flag) {
  for (int32_t i = 0; i < self->children.count; ++i) self->children.items[i]->setVisibleRecursively(flag);
}

bool interpolating(const ClWidget* self) {
  for (const Interpolator& pair : self->pairInterpolators) {
    // A pair interpolator counts only if it is both not stopped and running; the two colours go by
    // their running flag alone.
    if (pair.mode != INTERP_MODE_STOPPED && pair.running) return true;
  }
  return self->textureColour.running || self->textColour.running;
}

} // namespace

ClWidget* uiCallWidget(const UiEventCall* call, int32_t i) {
  return uiCallHas(call, i + 1) ? uiFindWidgetByHash(uiArgInt(call, i)) : nullptr;
}

// [SECTION] Values

void systemSetGlobalValue(ClWidget*, const UiEventCall* call) { setValueFromCall(&uiGlobalValues, call); }

void systemSetLocalValue(ClWidget* self, const UiEventCall* call) { setValueFromCall(self, call); }

void systemSaveWhichLogicalPadIntoGlobalVariable(ClWidget*, const UiEventCall* call) {
  // The value goes into the global store, not the widget, and without a text argument nothing is
  // written.
  if (const char* name = uiCallText(call, 0)) uiGlobalValues.setInt(name, uiCurrentSource);
}

// [SECTION] Events

void systemForwardEvent(ClWidget* self, const UiEventCall* call) {
  if (!self || !uiCallHas(call, 1) || call->args[0].type != UI_ARG_HASH) return;
  ClWidget* target = uiFindWidgetByHash(uiArgInt(call, 0));
  if (!target) return;
  // The target receives the event self is handling now, not one named in the call. Arguments 1 and
  // 2 can switch off the two forwarding flags.
  target->forwardEvent(self->nameHash, self->currentEventHash, forwardFlag(call, 1), forwardFlag(call, 2));
}

void systemForwardEventToParent(ClWidget* self, const UiEventCall* call) {
  if (!self || !self->parent) return;
  // The flags sit at 1 and 2, as in systemForwardEvent, so argument 0 is not read here. A null
  // call leaves both on.
  const bool runDefault = forwardFlag(call, 1);
  const bool runCalls = forwardFlag(call, 2);
  // Without room on the stack the grid would read another widget as the forwarder: the
  // event is not forwarded then.
  if (!uiForwardingStackPush(self)) return;
  self->parent->forwardEvent(self->nameHash, self->currentEventHash, runDefault, runCalls);
  // Balances the push above; the early return comes before anything was pushed.
  uiForwardingStackPop();
}

void systemDoDeferredEventCallSystemClock(ClWidget* self, const UiEventCall* call) {
  queueDeferred(self, call, UI_CLOCK_SYSTEM);
}

void systemDoDeferredEventCallGameplayClock(ClWidget* self, const UiEventCall* call) {
  queueDeferred(self, call, UI_CLOCK_GAMEPLAY);
}

void systemCallEvent(ClWidget* self, const UiEventCall* call) {
  const char* name = uiCallText(call, 0);
  // A widget that is hidden or still in transition ignores the call; the event is not kept for
  // later.
  if (self && name && self->transitionDone && self->visible) self->fireEventByName(name);
}

// [SECTION] Transitions

void systemImmediateTransitionIn(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitioningOut = 0;
  self->setVisible(1);
  childrenVisibleRecursively(self, 1);
  self->fireTransitionInOnStaticChildren();
  // Set without waiting for the children, whose own transitions may still be running.
  self->transitionDone = 1;
}

void systemImmediateTransitionOut(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitioningOut = 1;
  self->setVisible(0);
  childrenVisibleRecursively(self, 0);
  self->fireEventOnActiveChildren("onTransitionOut");
  self->transitionDone = 1;
}

void systemChildrenTransitionIn(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 0;
  self->transitioningOut = 0;
  self->fireEventOnActiveChildren("onTransitionIn");
  self->setVisible(1);
  childrenVisibleRecursively(self, 1);
}

void systemChildrenTransitionOut(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  self->transitionDone = 0;
  self->transitioningOut = 1;
  // The widget is not hidden here, so the children can be seen leaving;
  // systemSetTransitionDoneBasedOnChildren hides it once they are done.
  self->fireEventOnActiveChildren("onTransitionOut");
}

void systemSetTransitionDoneBasedOnChildren(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  for (int32_t i = 0; i < self->staticChildren.count; ++i) {
    // One unfinished static child postpones everything to a later call. With no static children
    // the transition is done at once.
    if (!self->staticChildren.items[i]->transitionDone) return;
  }
  self->transitionDone = 1;
  if (self->transitioningOut == 1) {
    self->setVisible(0);
    childrenVisibleRecursively(self, 0);
  }
}

void systemSetTransitionDoneWhenInterpolationsAreDone(ClWidget* self, const UiEventCall*) {
  // Also completes on the first call if no interpolation was ever started.
  if (!self || interpolating(self)) return;
  self->transitionDone = 1;
  if (self->transitioningOut == 1) self->setVisibleRecursively(0);
}

void systemSetTransitionDoneAndClickEventMaskAfterTimer(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // A missing timer is made as 0, so the transition completes on this very call. A timer of 0.5
  // with steps of 0.016 takes 32 calls.
  if (!self->hasValueByHash(kTransitionTimer)) self->setFloatByHash(kTransitionTimer, 0.0f);
  const float left = self->getFloatByHash(kTransitionTimer) - uiClockStep(UI_CLOCK_SYSTEM);
  self->setFloatByHash(kTransitionTimer, left);
  if (left > 0.0f) return;
  self->transitionDone = 1;
  if (self->transitioningOut == 1) self->setVisibleRecursively(0);
  // Only a widget coming in gets its saved events back. The bits are added to those already set:
  // mask 1 with saved mask 6 gives 7.
  if (self->transitioningOut == 0) self->eventMask |= self->savedEventMask;
}
