// Keyboard codes: SDL scancodes to the PC scan-code set 1 make codes the engine keys by.
//  - A code is the set-1 make code of the key; keys whose make code is E0-prefixed carry
//    bit 7 (keypad Enter 0x9C, right Ctrl 0x9D, Up 0xC8, Delete 0xD3). 0 for a key
//    without one. These are the codes of the key-binding screen and the profile.
//  - Pure tables, no state; any thread.
#pragma once

#include <cstdint>

// The scan-code table has one row per SDL scancode below this.
constexpr int32_t INPUT_SCANCODE_ROWS = 512;

// The set-1 code (1-255) of an SDL scancode; 0 for a key without one and for values
// outside 0..INPUT_SCANCODE_ROWS-1.
uint8_t inputScanCodeFromSdl(int32_t sdlScancode);
