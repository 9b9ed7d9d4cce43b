// SPDX-License-Identifier: MIT
#pragma once
// The keyboard buffer of every back-end: keys wait here in the order typed until the game
// takes them, and the buffer knows whether the game is waiting for a key.

#include <array>
#include <cstddef>
#include <optional>

#include "services/input/input.h"

namespace kalvorinth {

class KeyQueue {
 public:
  // Keys beyond this many are dropped, so a pasted burst cannot queue minutes of typing in
  // front of the player's next key. Twice the longest answer with its Enter.
  static constexpr std::size_t capacity = 32;

  // Adds a key typed; false when the buffer is full and the key was dropped.
  bool push(Key key);
  // Takes the oldest key. A call that finds the buffer empty means the game waits for a key.
  std::optional<Key> take();
  // The game read the clock: whatever it waits for now, it is not a key.
  void clock_read() { waiting_for_key_ = false; }
  // Keys typed before a screen that ignores them (the window's final screen).
  void clear() { count_ = 0; }

  // True from a poll that found nothing until the game takes a key or reads the clock.
  bool waiting_for_key() const { return waiting_for_key_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  std::array<Key, capacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool waiting_for_key_ = false;
};

}  // namespace kalvorinth
