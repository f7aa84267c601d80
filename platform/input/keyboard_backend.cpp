/*
 * A fixed ring holds key events between reads; one overflow makes the next read discard everything
 * still waiting.
 */
#include "platform/input/keyboard_backend.h"

void ClKeyEventQueue::push(KeyEvent event) {
  if (count_ >= KEY_QUEUE_CAPACITY) {
    lost_ = true;
    return;
  }
  // With head_ 250 and count_ 10, the slot is 260 % 256 = 4.
  events_[(head_ + count_) % KEY_QUEUE_CAPACITY] = event;
  ++count_;
}

KeyReadResult ClKeyEventQueue::read(KeyEvent* out, int32_t max, int32_t* count) {
  *count = 0;
  if (lost_) {
    clear();
    return KEY_READ_LOST;
  }
  if (max > KEY_READ_MAX) max = KEY_READ_MAX;
  while (*count < max && count_ > 0) {
    out[(*count)++] = events_[head_];
    head_ = (head_ + 1) % KEY_QUEUE_CAPACITY;
    --count_;
  }
  return KEY_READ_OK;
}

void ClKeyEventQueue::clear() {
  head_ = 0;
  count_ = 0;
  lost_ = false;
}
