// The keyboard device the engine's keyboard reads: buffered key events, each a set-1 key
// code (key_codes.h) with bit 7 of its data set for a press.
//  - Implementations: SDL key events (sdl_input.h) and the scripted timeline
//    (input_script.h). Both feed a ClKeyEventQueue; the engine reads it once a frame.
//  - Main thread only.
#pragma once

#include <cstdint>

struct KeyEvent {
  uint8_t code; // set-1 key code; 0 for a key that has none
  uint8_t data; // 0x80 pressed, 0 released
};

constexpr int32_t KEY_QUEUE_CAPACITY = 256; // events waiting between two reads
constexpr int32_t KEY_READ_MAX = 32;        // events one read hands out

enum KeyReadResult : int32_t {
  KEY_READ_OK = 0,
  // Events were lost (the queue overflowed since the last read): the reader must treat
  // every key as up. The queue has been emptied.
  KEY_READ_LOST = 1,
};

// A bounded queue of key events in arrival order.
class ClKeyEventQueue {
public:
  // Appends one event. On a full queue the event is dropped and the queue marked lost.
  void push(KeyEvent event);
  // Moves at most `max` (clamped to KEY_READ_MAX) of the oldest events to out and sets
  // *count. KEY_READ_LOST (count 0, queue emptied) after an overflow.
  KeyReadResult read(KeyEvent* out, int32_t max, int32_t* count);
  void clear();
  int32_t size() const { return count_; }

private:
  KeyEvent events_[KEY_QUEUE_CAPACITY] = {};
  int32_t head_ = 0;
  int32_t count_ = 0;
  bool lost_ = false;
};

class ClKeyboardBackend {
public:
  virtual ~ClKeyboardBackend() = default;
  // Makes the device. 1, or 0 when there is no keyboard (nothing is then read).
  virtual int32_t open() = 0;
  // The next buffered events (see ClKeyEventQueue::read).
  virtual KeyReadResult read(KeyEvent* out, int32_t max, int32_t* count) = 0;
  // 1 while Caps Lock is on.
  virtual int32_t capsLock() = 0;
  // Forgets the device and any waiting events.
  virtual void close() = 0;
};
