// Scripted input: a timeline of controller and key events, replayed one frame at a time
// by a scripted keyboard and scripted pads in place of SDL's (headless runs, tests).
//
// Script: one event a line, frames ascending, '#' starts a comment.
//   FRAME connect HANDLE [TYPE]      TYPE an SDL controller type name (xbox360, ps4, ...;
//                                    unknown when absent)
//   FRAME disconnect HANDLE
//   FRAME button HANDLE NAME down|up SDL button names (a, b, x, y, start, dpup, ...)
//   FRAME axis HANDLE NAME VALUE     SDL axis names (leftx, lefty, ...), -1..1 with SDL's
//                                    sign (stick y down positive)
//   FRAME key SCANCODE-NAME down|up  SDL scancode names (Return, Up, Z), '_' for a
//                                    blank in the name (Left_Shift)
// With tool words allowed (inputrun) also:
//   FRAME actionset N                N 0-2
//   FRAME rumble SLOT PRESET
//   FRAME holdoff
// Handles are decimal or 0x hexadecimal, never 0 and never all-ones. An unknown word, a
// bad number, a 17th connected pad, a handle connected twice or used while not
// connected, a frame lower than the line before, or a line over 1023 characters fails
// the whole script with "FILE:LINE: what".
//
// Replay: frame n begins with the n-th key read since the devices were made (the first
// is frame 0; the keyboard poll reads once a frame, before the controllers run). The
// frame's key and pad events apply then, so they are in place before its poll; a
// controller run before the first read (the input start-up's) plays nothing. Tool words
// are left to the tool. The scripted pads record every vibration and light colour they
// receive, with the frame being played.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/controller_backend.h"
#include "platform/input/keyboard_backend.h"

constexpr int32_t INPUT_SCRIPT_LINE_CHARS = 1023; // longest line, its end not counted

enum InputScriptKind : int32_t {
  INPUT_SCRIPT_CONNECT = 0,
  INPUT_SCRIPT_DISCONNECT,
  INPUT_SCRIPT_BUTTON,
  INPUT_SCRIPT_AXIS,
  INPUT_SCRIPT_KEY,
  // Tool words.
  INPUT_SCRIPT_ACTIONSET,
  INPUT_SCRIPT_RUMBLE,
  INPUT_SCRIPT_HOLDOFF,
};

struct InputScriptEvent {
  int64_t frame;
  int32_t kind; // InputScriptKind
  int32_t line; // 1-based
  ControllerHandle handle;
  // connect: SDL_GameControllerType; button: SDL_GameControllerButton; axis:
  // SDL_GameControllerAxis; key: SDL_Scancode; actionset: the set; rumble: the slot.
  int32_t code;
  int32_t arg;  // button, key: 1 down, 0 up; rumble: the preset
  float value;  // axis
};

class ClInputScript {
public:
  // Parses size bytes of text; fileName names the file in messages. true, or false with
  // *error set and no events kept.
  bool parse(const char* text, size_t size, const char* fileName, bool toolWords, std::string* error);
  // Reads and parses a file; a file that cannot be read fails with "FILE: cannot read".
  bool load(const char* path, bool toolWords, std::string* error);
  const std::vector<InputScriptEvent>& events() const { return events_; }
  // The highest frame of any event; -1 for an empty script.
  int64_t lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

private:
  std::vector<InputScriptEvent> events_;
};

// The scripted keyboard and pads over one script (not owned; null or a failed script:
// the keyboard does not open and no pad ever connects).
class ClScriptedInput {
public:
  struct Vibration {
    int64_t frame;
    ControllerHandle handle;
    uint16_t left;
    uint16_t right;
  };
  struct Light {
    int64_t frame;
    ControllerHandle handle;
    uint8_t red, green, blue;
  };

  explicit ClScriptedInput(const ClInputScript* script);
  ~ClScriptedInput();
  ClScriptedInput(const ClScriptedInput&) = delete;
  ClScriptedInput& operator=(const ClScriptedInput&) = delete;

  ClKeyboardBackend* keyboard();
  ClControllerBackend* controllers();
  // The frame being played; -1 before the first read.
  int64_t frame() const { return frame_; }
  const std::vector<Vibration>& vibrations() const { return vibrations_; }
  const std::vector<Light>& lights() const { return lights_; }
  void clearRecords();

private:
  class Keyboard;
  class Pads;
  friend class Keyboard;
  friend class Pads;

  void beginFrame();

  const ClInputScript* script_;
  Keyboard* keyboard_;
  Pads* pads_;
  size_t cursor_ = 0;
  int64_t frame_ = -1;
  std::vector<Vibration> vibrations_;
  std::vector<Light> lights_;
};
