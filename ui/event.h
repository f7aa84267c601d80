// Events, the callback registry, forwarding and deferred events.
//
// A layout gives a widget event values (type 14) under event names such as onClick; each
// event names a default callback and lists calls of callbacks by name, with constant
// arguments. Code registers callbacks under those names while uiInit runs its registrar.
// Firing an event on a widget runs the default callback, then the calls in order.
//
//  - Dispatch: an event name without an event value, and a callback name nobody
//    registered, do nothing. Callbacks may fire further events (re-entrant); a dispatch
//    nested deeper than UI_EVENT_MAX_NESTING is dropped with one debug line, and every
//    dispatch is then dropped until the outermost one returns, so neither a
//    self-forwarding event nor a fan-out of re-firing calls can run away.
//  - Registry: entries never move (blocks of 1024, 2048, ... that are never
//    reallocated), so the map's pointers stay valid past any number of registrations.
//    A name registered twice keeps finding the first entry.
//  - Deferred events: 16 records; uiDeferredEventsCountdown (the end of uiTick) visits
//    them last to first, counts each down by its clock's step and fires the due ones
//    (releasing the record first). Events queued by fired events wait for the next
//    frame. A widget being destroyed drops its queued events.
//  - Arguments: the uiArg* readers give 0 / "" for a missing position or a mismatched
//    text, so a callback that reads more arguments than the layout gave reads nothing
//    from outside the call.
//  - Main thread only.
#pragma once

#include <cstdint>

#include "foundation/text/name_hash.h"

class ClWidget;

constexpr int32_t UI_ARG_INT = 0;
constexpr int32_t UI_ARG_FLOAT = 1;
constexpr int32_t UI_ARG_TEXT = 2;
constexpr int32_t UI_ARG_HASH = 3;

// One constant argument: its type, its 4 value bytes (little-endian, as in the file) and,
// for a text, the checked NUL-terminated text.
struct UiEventArg {
  int32_t type;
  uint8_t value[4];
  const char* text; // null unless type is UI_ARG_TEXT
};

struct UiEventCall {
  const UiEventArg* args;
  int32_t argCount;
  int32_t callbackHash;
};

struct UiEvent {
  const UiEventCall* calls;
  int32_t callCount;
  int32_t defaultCallbackHash; // 0 for none
};

// call is null when the function runs as an event's default callback.
using UiCallback = void (*)(ClWidget* widget, const UiEventCall* call);

struct UiCallbackEntry {
  int32_t nameHash;
  UiCallback fn;
};

constexpr int32_t UI_CALLBACK_FIRST_BLOCK = 1024;
constexpr int32_t UI_EVENT_MAX_NESTING = 128;
constexpr int32_t UI_DEFERRED_EVENT_COUNT = 16;
constexpr int32_t UI_CLOCK_SYSTEM = 0;   // the unscaled frame time
constexpr int32_t UI_CLOCK_GAMEPLAY = 1; // clamped and scaled by the game speed

// The event names the core fires itself.
constexpr int32_t UI_EVENT_ON_LOAD = nameHash("onLoad");
constexpr int32_t UI_EVENT_ON_DESTROY = nameHash("onDestroy");
constexpr int32_t UI_EVENT_ON_TICK = nameHash("onTick");
constexpr int32_t UI_EVENT_ON_RENDER = nameHash("onRender");
constexpr int32_t UI_EVENT_ON_BECOME_VISIBLE = nameHash("onBecomeVisible");
constexpr int32_t UI_EVENT_ON_BECOME_INVISIBLE = nameHash("onBecomeInvisible");
constexpr int32_t UI_EVENT_ON_TRANSITION_IN = nameHash("onTransitionIn");

// -- registry --
// Registers fn under nameHash(name). 1, or 0 for a name hashing to 0 or when heap 4
// gives no room (nothing is registered then).
int32_t uiRegisterCallback(const char* name, UiCallback fn);
// The first entry registered under hash, or null.
const UiCallbackEntry* uiFindCallback(int32_t hash);
int32_t uiCallbackCount();

// -- arguments --
// The value of argument index read as the reader's type; 0 when call is null or has no
// such argument.
int32_t uiArgInt(const UiEventCall* call, int32_t index);
float uiArgFloat(const UiEventCall* call, int32_t index);
int32_t uiArgHash(const UiEventCall* call, int32_t index);
// The text of a text argument; "" for a missing one or one of another type.
const char* uiArgText(const UiEventCall* call, int32_t index);

// -- forwarding stack (element 0 started the chain) --
// 1, or 0 when heap 4 gives no room.
int32_t uiForwardingStackPush(ClWidget* widget);
void uiForwardingStackPop();
int32_t uiForwardingStackCount();
// Element index, or null.
ClWidget* uiForwardingStackAt(int32_t index);

// -- deferred events --
struct UiDeferredEvent {
  ClWidget* widget;
  int32_t eventHash;
  float secondsLeft;
  int32_t clock; // UI_CLOCK_*
  int32_t poolIndex;
};

// Queues eventHash on widget after seconds (not finite or below 0 counts as 0) on
// clock. 1, or 0 when all 16 records are in use, widget is null or the clock is
// neither UI_CLOCK_SYSTEM nor UI_CLOCK_GAMEPLAY.
int32_t uiQueueDeferredEvent(ClWidget* widget, int32_t eventHash, float seconds, int32_t clock);
// Once per frame, at the end of uiTick: counts down and fires the due events.
void uiDeferredEventsCountdown();
// Records in use.
int32_t uiDeferredEventsUsed();
// Drops every queued event of widget (it is being destroyed).
void uiDeferredEventsDropWidget(const ClWidget* widget);
