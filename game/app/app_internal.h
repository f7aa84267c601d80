// Application internals: the step tables' row type and runner, the main loop's frame
// time, and the stand-ins that hold places for subsystems not built yet. For the
// module's own files and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Step tables

// One row of a start-up or shut-down table. run null: an empty step, kept in place so
// the numbering stays that of the documented order.
struct AppStep {
  int32_t number;
  const char* name;
  void (*run)();
};

// True when rows are numbered 1..count in order and every row has a name.
constexpr bool appStepsNumbered(const AppStep* steps, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (steps[i].number != static_cast<int32_t>(i + 1) || !steps[i].name || !steps[i].name[0]) return false;
  }
  return true;
}

// Reports one step to the trace (stderr under PELLMORA_TRACE_STEPS=1, and the hook).
void appTraceStep(const char* table, int32_t number, const char* name, bool empty);
// Runs the rows in order, tracing each as it begins.
void appRunSteps(const char* table, const AppStep* steps, size_t count);

// Ends the process with exit code 1 after a fatal start-up failure whose message has
// been shown. Output streams are flushed; nothing else runs (threads may be up).
[[noreturn]] void appFatalExit();

// [SECTION] Frame time (main loop steps c and d)

// Start-up: reads the counter frequency; the next frame is the first.
void appFrameTimeStart();
// The time of the frame that begins now, in seconds: the counter's advance since the
// previous call; 0.016 on the first frame; the setting FIXED_DT instead when it is a
// finite number above 0.
float appMeasureFrameTime();

// [SECTION] Language folder

// Stores appChooseLanguage's result as the language index, 0 for an unknown code.
void appStoreLanguageIndex();

// [SECTION] Renderer (app_render.cpp)

// Start-up: the headless query for the audio sink, the window's focus hooks (the audio
// manager's handlers), the quit latch cleared, graphics start-up's hooks. Before the
// audio starts.
void appRendererStartup();
// Graphics start-up with the live profile's display mode, vsync and size (the defaults
// without a profile); the back buffer's size is written back into the profile. Once per
// device.
void appGraphicsStartupFromProfile();
// Shut-down step 2: the frame in flight, when the device exists.
void appRendererWait();
// Graphics start-up's hook: its movie frame texture becomes the session's slot 9.
class ClTexture;
void appSessionTakeFrameTexture(ClTexture* texture);
// The frame tick's movie row, after movieUpdate: the player's state for the composition.
void appRendererMovieState();
// Shut-down step 14: the device, the render thread and the window.
void appRendererShutdown();
