// SDL's keyboard events and game controllers as the engine's input devices.
//
//  - One listener, sdlInputHandleEvent, takes every SDL event that concerns input: key
//    presses and releases for the keyboard (auto-repeat dropped), controller arrivals
//    and removals for the pads. The window layer calls it for each event its pump sees;
//    until it says it pumps (sdlInputSetWindowPumps), the controllers' runFrame pumps
//    SDL's queue itself and drains it through the same listener.
//  - Pads open when SDL reports them, are listed in connection order and close when
//    they go. A pad's handle is its joystick instance id + 1; ids are not reused, so a
//    re-plugged pad is a new controller. At most CONTROLLER_MAX are open; pads that
//    arrive while that many are open stay closed.
//  - Stick x = axis / 32767, y = -axis / 32767, clamped to -1..1.
//  - Vibration is a 250 ms SDL rumble (left the low-frequency motor): the caller re-sends
//    it every frame, so a motor never outlives its sender by more than 250 ms.
//  - Main thread only: every SDL event and controller call is made there.
#pragma once

#include <cstdint>

#include "platform/input/controller_backend.h"
#include "platform/input/keyboard_backend.h"

union SDL_Event;

// Hands one event to the open SDL keyboard and controllers; other events are ignored.
void sdlInputHandleEvent(const SDL_Event* event);
// 1 once the window layer pumps SDL's events and calls sdlInputHandleEvent for each; 0
// (the start) makes the controllers' runFrame drain the queue.
void sdlInputSetWindowPumps(int32_t pumps);
int32_t sdlInputWindowPumps();

// Milliseconds one vibration lasts unless re-sent.
constexpr uint32_t SDL_INPUT_RUMBLE_MS = 250;

class ClSdlKeyboard final : public ClKeyboardBackend {
public:
  ~ClSdlKeyboard() override;
  // Starts SDL's event subsystem. 1, or 0 when it does not start.
  int32_t open() override;
  KeyReadResult read(KeyEvent* out, int32_t max, int32_t* count) override { return queue_.read(out, max, count); }
  // SDL's Caps Lock modifier state.
  int32_t capsLock() override;
  void close() override;
  // Queues a key event (the listener's part).
  void handleEvent(const SDL_Event& event);

private:
  ClKeyEventQueue queue_;
  bool open_ = false;
};

class ClSdlControllers final : public ClPadControllerBackend {
public:
  ~ClSdlControllers() override;
  // Starts SDL's game-controller subsystem. 1, or 0 when it does not start (the backend
  // then lists no controller).
  int32_t start();
  // Closes every pad and stops the subsystem.
  void stop();
  // Drains SDL's queue unless the window pumps, then reads every open pad's state.
  void runFrame() override;
  // Opens and closes pads (the listener's part).
  void handleEvent(const SDL_Event& event);

protected:
  void sendVibration(PadState& pad, uint16_t left, uint16_t right) override;
  void sendLed(PadState& pad, uint8_t red, uint8_t green, uint8_t blue) override;

private:
  bool started_ = false;
};
