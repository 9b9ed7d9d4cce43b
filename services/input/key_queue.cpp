// SPDX-License-Identifier: MIT
#include "services/input/key_queue.h"

#include "services/core_rules.h"

namespace kalvorinth {

bool KeyQueue::push(Key key) {
  if (count_ == capacity) return false;
  keys_[(head_ + count_) % capacity] = key;
  ++count_;
  return true;
}

std::optional<Key> KeyQueue::take() {
  if (count_ == 0) {
    waiting_for_key_ = true;
    return std::nullopt;
  }
  waiting_for_key_ = false;
  const Key key = keys_[head_];
  head_ = (head_ + 1) % capacity;
  --count_;
  return key;
}

}  // namespace kalvorinth
