// The UI's entry points and the seams it is wired through.
//
// Calling order: uiSetCallbackRegistrar (before uiInit) -> uiInit (graphics start-up) ->
// layouts load (ui/layout.h) -> every frame uiSetClockSteps, uiTick, uiRender ->
// uiShutdown (application shut-down).
//
//  - uiInit: global values (value map 8, flags "transitionInDone", "transitionOutDone",
//    "isVisible" = 0), layout pool, widget map (32), deferred events (16), callback
//    registry (1024), the installed registrar, "delayMenuInputClickBack" = 0, forwarding
//    stack. A second uiInit without uiShutdown does nothing.
//  - uiShutdown: nothing unless uiInit ran. Every widget first gets uninit (onDestroy,
//    while every other widget still exists), then all are destroyed; then the deferred
//    events, the layouts, the registry and the forwarding stack.
//  - uiTick: ticks the root of every loaded layout (pool order), then the deferred
//    events. uiRender: renders every root in pool order.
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

// The canvas stack the renderer keeps: its depth, and a pop of its top canvas.
// ClWidget::render restores the depth it found. Without hooks the depth reads 0.
struct UiCanvasStackHooks {
  int32_t (*depth)();
  void (*pop)();
};
void uiSetCanvasStackHooks(const UiCanvasStackHooks& hooks);
