/*
 * Replays a parsed input script frame by frame through the input code and prints what came of it.
 * ClScriptedInput supplies the keyboard and controller backends, so each poll reads the script.
 * Snapshots from controllerSlots are compared between frames to find pads that came or went, and
 * applyToolWord carries out the events addressed to the tool itself. The input, rumble, timer and
 * settings state is global, so it is set up before the loop and taken down after it.
 */
#include "tools/inputrun/inputrun.h"

#include <cinttypes>
#include <string>

#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "media/input/rumble.h"
#include "platform/input/input_script.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

struct SlotView {
  uint64_t handle[INPUT_SLOT_COUNT];
};

// A slot holding another kind of device reads as 0, the same as no controller.
SlotView controllerSlots() {
  SlotView v{};
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
    v.handle[s] = inputSlots.type[s] == INPUT_SLOT_CONTROLLER ? inputSlots.handle[s] : 0;
  return v;
}

void applyToolWord(const InputScriptEvent& e) {
  switch (e.kind) {
  case INPUT_SCRIPT_ACTIONSET: steamInputActivateActionSet(e.code); break;
  case INPUT_SCRIPT_RUMBLE: rumbleStart(e.code, e.arg); break;
  case INPUT_SCRIPT_HOLDOFF: inputHoldOffFrames = 2; break;
  default: break;
  }
}

} // namespace

int32_t inputRunScriptFile(const char* path, int64_t frames, std::FILE* out, std::FILE* err) {
  ClInputScript script;
  std::string error;
  if (!script.load(path, true, &error)) {
    std::fprintf(err, "inputrun: %s\n", error.c_str());
    return 1;
  }
  // Frames count from 0, so a last event in frame 10 needs 11 frames.
  if (frames < 0) frames = script.lastFrame() + 1;

  settingsInit();
  timerPoolInit();
  ClScriptedInput devices(&script);
  inputInstallBackends(devices.keyboard(), devices.controllers());
  inputInitialize();
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  rumbleInit();
  rumbleSetGate(1);
  inputHoldOffFrames = 0;
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());

  const std::vector<InputScriptEvent>& events = script.events();
  size_t cursor = 0;
  // Taken before the first poll, so a pad that connects in frame 0 still shows up as a change.
  SlotView before = controllerSlots();
  for (int64_t f = 0; f < frames; ++f) {
    inputFrameUpdate(kFrameSeconds);
    rumbleUpdate();
    timersAdvance(kFrameSeconds, 1.0f);
    inputMapperRunAll();

    const SlotView now = controllerSlots();
    for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) {
      // A slot whose handle changes from one pad to another within a frame prints both lines, the
      // disconnect first.
      if (before.handle[s] == now.handle[s]) continue;
      if (before.handle[s]) std::fprintf(out, "%" PRId64 " slot %d disconnect %" PRIu64 "\n", f, s, before.handle[s]);
      if (now.handle[s]) std::fprintf(out, "%" PRId64 " slot %d connect %" PRIu64 "\n", f, s, now.handle[s]);
    }
    before = now;
    if (inputHoldOffFrames == 0) {
      for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
        for (int32_t a = 0; a < INPUT_ACTION_COUNT; ++a)
          if (const char* name = inputActionName(a); name && inputActionPressedInSlot(s, a))
            std::fprintf(out, "%" PRId64 " pressed %s slot %d\n", f, name, s);
    }
    while (cursor < events.size() && events[cursor].frame < f) ++cursor;
    // The cursor only moves forward, which relies on the events being in frame order. A word of
    // frame F runs after that frame's poll and mappers, so they first meet its effect in F + 1.
    for (; cursor < events.size() && events[cursor].frame == f; ++cursor) applyToolWord(events[cursor]);
    for (const ClScriptedInput::Vibration& v : devices.vibrations())
      std::fprintf(out, "%" PRId64 " rumble %" PRIu64 " %u %u\n", f, v.handle, v.left, v.right);
    devices.clearRecords();
  }
  std::fprintf(out, "frames %" PRId64 "\n", frames);

  rumbleShutdown();
  inputShutdown();
  inputMapperClearStacks();
  // The devices object is a local, so its backends must be uninstalled before it goes out of
  // scope.
  inputInstallBackends(nullptr, nullptr);
  timerPoolInit();
  settingsShutdown();
  return 0;
}
