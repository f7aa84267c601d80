// The keyboard: buffered key events held as per-key states in device slot 0.
//
//  - Keys are named by a compact index: the 144 key codes a keyboard defines (set-1
//    codes, platform/input/key_codes.h) get 1-144 in ascending order of their codes;
//    every other code is 0. Bindings, the key-binding screen and the profile use it.
//  - keyboardPoll, once a frame from the platform object's update: slot 0 becomes a
//    connected keyboard (handle INPUT_HANDLE_ALL); states 2 (released during the last
//    poll) become 0; then at most 32 waiting events become states 1 (down) or 2, or go
//    to text entry while the routing flag is set.
//  - While the ignore flag is set (the window is out of focus) or the setting
//    IGNORE_KEYBOARD_INPUTS is nonzero, the events are dropped. The ignore flag also
//    clears slot 0's states: releases that arrive while it is set are dropped too, and
//    a key must not stay down after the focus comes back.
//  - Lost events (the device's queue overflowed) clear every key state of every slot.
//  - No device: every poll empties slot 0.
//  - Main thread only.
#pragma once

#include <cstdint>

class ClKeyboardBackend;

constexpr int32_t KEYBOARD_CODE_COUNT = 256;
constexpr int32_t KEYBOARD_COMPACT_KEY_COUNT = 144; // indices 1-144 in use

// The compact index (0-144) of a key code; 0 for a code outside the table.
int32_t keyboardCompactIndex(int32_t code);

// Set while the window is out of focus (the audio manager's focus handlers set and
// clear it).
void keyboardSetIgnore(int32_t ignore);
int32_t keyboardIgnore();
// While set, key events go to text entry instead of the key states.
void keyboardSetTextEntryRouting(int32_t routing);
int32_t keyboardTextEntryRouting();
// 1 once the first poll has run (the window's cooperative level has no counterpart).
int32_t keyboardCooperativeLevelSet();

// Makes the keyboard device on `backend` (null: no keyboard): sets text entry's repeat
// to 0.5 s then 0.1 s and starts it with empty lists, then opens the device. Returns
// 1 when a keyboard exists.
int32_t keyboardCreateDevice(ClKeyboardBackend* backend);
// One frame's poll (see the top).
void keyboardPoll();
// Ends text entry and closes the device.
void keyboardShutdown();
// 1 while a keyboard device exists.
int32_t keyboardExists();
// 1 while Caps Lock is on (0 without a keyboard).
int32_t keyboardCapsLock();
