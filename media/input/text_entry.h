// Text entry: a one-line editor fed with key events (set-1 key codes): a text of at most
// 255 characters with a cursor, insert and overwrite modes, the editing keys, three
// character lists and key repeat.
//
//  - Characters come from a 256-row table by key code (columns: plain, Shift, Alt, Ctrl;
//    Alt and Ctrl repeat the plain column). Caps Lock turns the case of letters: upper
//    without Shift, lower with it.
//  - A character in the terminator list is recorded (textEntryTerminator) and ends the
//    repeat; one in the callback list calls the callback; only characters in the allowed
//    list are added. At the maximum length a character is dropped.
//  - Editing keys on key down: Backspace, Delete, Left and Right (these repeat), Home,
//    End, Insert (toggles overwrite), Caps Lock (toggles); the Shift, Ctrl and Alt keys
//    set their modifier while down.
//  - Repeat: a repeating key from the device repeats after the delay, then every
//    interval, as key downs not from the device; its release ends the repeat.
//  - While not active (before textEntryBegin or after textEntryEnd) keys and the repeat
//    do nothing.
//  - The keyboard begins text entry with empty lists when it is created and hands it
//    keys only while its routing flag is set. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t TEXT_ENTRY_MAX_LENGTH = 255;
constexpr float TEXT_ENTRY_REPEAT_DELAY = 0.5f;    // seconds to the first repeat
constexpr float TEXT_ENTRY_REPEAT_INTERVAL = 0.1f; // seconds between repeats

struct TextEntryChar {
  uint16_t character;
  uint16_t plain; // the key's plain-column character
  int32_t flags;  // 0 for typed characters
};

using TextEntryCallback = void (*)(uint16_t character);

// Ends running text entry, then starts afresh: empty text (room for 255 characters, heap
// 4), cursor 0, copies of the three lists (each may be null with count 0), no callback,
// modifiers, overwrite and terminator cleared, repeat off, Caps Lock from the keyboard.
// Times in seconds. Returns 1, or 0 (not active) when heap 4 gives no memory.
int32_t textEntryBegin(const uint16_t* allowed, int32_t allowedCount, const uint16_t* terminators,
                       int32_t terminatorCount, const uint16_t* callbackChars, int32_t callbackCount,
                       float repeatDelay, float repeatInterval);
// Frees the text and the lists and ends text entry (when active).
void textEntryEnd();
int32_t textEntryActive();
// One key event: down 1 or 0, a set-1 key code, fromDevice 1 for the keyboard's events
// (only those start a repeat).
void textEntryKey(int32_t down, int32_t code, int32_t fromDevice);
// The per-frame key repeat with the frame's real time in seconds.
void textEntryRepeatUpdate(float realSeconds);
void textEntrySetCallback(TextEntryCallback callback);

// The text: its length, the character at an index (0 outside), and a copy into out
// (at most capacity - 1 characters and a 0; returns the characters copied).
int32_t textEntryLength();
uint16_t textEntryCharAt(int32_t index);
int32_t textEntryCopy(uint16_t* out, int32_t capacity);
int32_t textEntryCursor();
int32_t textEntryOverwrite();
// The last terminator typed; 0 before any.
uint16_t textEntryTerminator();
// Repeat state: 0 off, 1 waiting for the first repeat, 2 repeating.
int32_t textEntryRepeatState();
