// The UI's entry points and the seams it is wired through.
//
// Calling order: uiSetCallbackRegistrar (before uiInit) -> uiInit (graphics start-up) ->
// layouts load (ui/layout.h) -> every frame uiSetClockSteps, uiTick, uiRender ->
// uiShutdown (application shut-down).
//
//  - uiInit, in this order: global values (value map 8, flags "transitionInDone",
//    "transitionOutDone", "isVisible" = 0); the focus list emptied; the hit, entered and
//    left lists and both pointers cleared; the detector grid emptied and all 256
//    detectors free; the image map (32); the layout pool; the widget map (32); the two
//    deferred-image maps (32 each); deferred events (16); the callback registry (1024);
//    the installed registrar; "delayMenuInputClickBack" = 0; the exclusive-clickable
//    list emptied; every input source enabled; the forwarding stack; the input tester's
//    detector targets. A second uiInit without uiShutdown does nothing.
//  - uiShutdown: nothing unless uiInit ran. The exclusive-clickable list, the global
//    values, every detector, the immediate-quad buffers; every
//    widget (all get uninit, with onDestroy, while every other widget still exists, then
//    all are destroyed); the deferred-image names and maps; deferred events; the image
//    records and map; the layouts; the registry; the forwarding stack. Focus, the
//    exclusive widgets and the switch history are forgotten.
//  - uiTick: (1) the detectors update; (2) while the window has focus, onLosePointer on
//    the owners of the detectors left and onGetPointer on those entered (unmuted ones;
//    entering limited by the pointer-exclusive widget and the exclusive-clickable
//    list); (3) pad events for every enabled, connected input source with a focused
//    widget; (4) the root of every loaded layout ticks (pool order); (5) deferred events.
//    uiRender: renders every root in pool order.
//  - Pad events (step 3), per source i = 0..15: W = the widget focused for i; outside a
//    non-empty exclusive-clickable list W loses focus instead. A press is an action
//    value above 0.1 now and not before, a release the reverse. Directions (onLeft,
//    onRight, onDown, onUp) fire while the input hold-off is 0. While the global
//    "delayMenuInputClickBack" is above 0 it counts down by the gameplay step and the
//    click group (onClick ... onClickDPADRight, with onUnClick, onBack and onStart) is
//    held back; otherwise it fires while the hold-off is 0. Each event is tested against
//    W's eventMask (onStart always passes); after each fired event W is looked up
//    again, and the group ends when i has no focused widget or the hold-off is set.
//  - Main thread only.
#pragma once

#include <cstdint>

// The function that registers every callback name (the front end's); called by uiInit.
using UiRegistrar = void (*)();
void uiSetCallbackRegistrar(UiRegistrar registrar);

// 1 after uiInit (again 1 when it had already run).
int32_t uiInit();
void uiShutdown();
int32_t uiIsInitialised();

void uiTick();
void uiRender();

// The two clocks' steps for this frame, in seconds: the system clock (unscaled frame
// time) and the gameplay clock. The application shell calls this once per frame before
// uiTick; both are 0 until then.
void uiSetClockSteps(float systemSeconds, float gameplaySeconds);
// The step of clock 0 (system) or 1 (gameplay); 0 for any other number.
float uiClockStep(int32_t clock);
// The game's demo flag, which the splash screens read; null answers 0.
using UiDemoModeQuery = int32_t (*)();
void uiSetDemoModeQuery(UiDemoModeQuery query);

// [SECTION] Input sources

constexpr int32_t UI_INPUT_SOURCE_COUNT = 16;
// Per device slot: non-zero lets uiTick dispatch its pad events (all 1 after uiInit).
extern int32_t uiSourceEnabled[UI_INPUT_SOURCE_COUNT];
// The source uiTick is dispatching (0..15); read by callbacks of input events.
extern int32_t uiCurrentSource;
// The source that raised the last pad event, -1 before any.
extern int32_t uiLastEventSource;
