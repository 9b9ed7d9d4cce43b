// SPDX-License-Identifier: MIT
#pragma once
// The test clock: a time of day that moves only as the game goes, never with real time, so
// that the same keys give the same game on every back-end however fast they are typed.
//
// It moves one hundredth of a second at every wait of the game. A wait for a key counts
// once, however long the key takes; a key typed ahead, which the game takes without
// waiting, counts as the wait it saved. So every key costs one hundredth wherever it was
// typed, and the seconds the game reads at a key, which seed its picks, depend on the keys
// alone. The note queue's tick runs on the same time (hundredths since start-up).

#include "services/input/input.h"

namespace kalvorinth {

class TestClock {
 public:
  static constexpr long long hundredths_per_day = 24LL * 3600 * 100;

  explicit TestClock(long long time_of_day) : time_of_day_(time_of_day % hundredths_per_day) {}

  // At every wait of the game; for_key when the game waits for a key. Returns whether the
  // clock moved.
  bool at_wait(bool for_key) {
    if (for_key && key_counted_) return false;
    key_counted_ = for_key;
    pass(1);
    return true;
  }
  // When the game takes a key: one typed ahead counts here.
  void at_key_taken() {
    if (!key_counted_) pass(1);
    key_counted_ = false;
  }
  // Lets time pass outright (a replay's sleep, a tune played out at the end).
  void pass(long long hundredths) {
    elapsed_ += hundredths;
    time_of_day_ = (time_of_day_ + hundredths) % hundredths_per_day;
  }
  // Sets the time of day; the time since start-up, and with it the tick, runs on.
  void set_time_of_day(long long hundredths) { time_of_day_ = hundredths % hundredths_per_day; }

  ClockReading read() const { return clock_reading(time_of_day_); }
  long long time_of_day() const { return time_of_day_; }
  // Hundredths since start-up.
  long long elapsed() const { return elapsed_; }

 private:
  long long time_of_day_;
  long long elapsed_ = 0;
  bool key_counted_ = false;  // this wait for a key has had its hundredth
};

}  // namespace kalvorinth
