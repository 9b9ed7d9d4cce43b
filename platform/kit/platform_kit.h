// SPDX-License-Identifier: MIT
#pragma once
// What every back-end does the same way: the keyboard buffer, the time of day the game
// reads, and the note queue's tick. A back-end feeds it the keys it gets from its system and
// calls at_wait() at every wait of the game; it keeps only what is its own: how a frame is
// shown, where keys come from and where the sound goes.
//
// The clock is the local time of day, with the tick on real time; or, as a testing aid, the
// test clock (services/input/test_clock.h), with the tick on the test clock as in a headless
// replay, whether or not a sound device plays.

#include <chrono>
#include <cstdint>
#include <optional>

#include "services/input/key_queue.h"
#include "services/input/test_clock.h"
#include "services/music/music.h"

namespace kalvorinth {

// Who runs the tick while the real clock is in use.
enum class RealTicks : std::uint8_t {
  OnClock,   // at_wait() and run_real_ticks() run the ticks due on the steady clock
  ByDevice,  // a sound device's callback runs them at the frames it plays
};

class PlatformKit {
 public:
  // test_start: where the test clock starts, in hundredths since midnight; nothing for the
  // local time of day.
  PlatformKit(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_start,
              RealTicks real_ticks = RealTicks::OnClock);

  // The back-end's take_key() and read_clock().
  std::optional<Key> take_key();
  ClockReading read_clock();
  // A key typed; false when the buffer was full and it was dropped.
  bool push_key(Key key) { return keys_.push(key); }

  // At the start of every idle(): moves the test clock and runs its ticks, or runs the ticks
  // that fell due on real time. Returns whether the test clock moved.
  bool at_wait();
  // With the real clock and RealTicks::OnClock: the ticks due now, after a sleep.
  void run_real_ticks();
  // With the test clock: lets time pass outright (a replay's sleep, a tune played out at
  // the end), with its ticks.
  void pass(long long hundredths);

  bool testing() const { return test_.has_value(); }
  bool waiting_for_key() const { return keys_.waiting_for_key(); }
  KeyQueue& keys() { return keys_; }
  // The test clock; only while testing().
  TestClock& test_clock() { return *test_; }
  std::uint64_t ticks_done() const { return ticks_.done(); }
  void set_real_ticks(RealTicks real_ticks) { real_ticks_ = real_ticks; }

 private:
  void run_test_ticks();

  MusicPlayer& music_;
  ToneGenerator& tone_;
  std::optional<TestClock> test_;
  RealTicks real_ticks_;
  KeyQueue keys_;
  TickCounter ticks_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The system's local time of day.
ClockReading local_time_of_day();

}  // namespace kalvorinth
