// The input devices the program itself reads (tests and tools make their own).
//  - PELLMORA_INPUT_SCRIPT names a script file (input_script.h): its scripted keyboard
//    and pads replace SDL's. A script that cannot be read or parsed is reported on
//    stderr ("input script FILE:LINE: what") and the run has no devices.
//  - Otherwise SDL: the keyboard through SDL's key events, controllers through SDL's
//    game controllers (none when that subsystem does not start).
//  - Open and close on the main thread, once each.
#pragma once

#include "platform/input/controller_backend.h"
#include "platform/input/keyboard_backend.h"

struct InputBackendSet {
  ClKeyboardBackend* keyboard;      // not yet opened; null: no keyboard
  ClControllerBackend* controllers; // started; null: no controller input
};

// Makes the devices (once; later calls return the same set until closed).
InputBackendSet inputBackendsOpenDefault();
// Stops and frees them; the set's pointers are invalid afterwards.
void inputBackendsCloseDefault();
