// SPDX-License-Identifier: MIT
#pragma once
// The keys and the time of a game, the same on every surface: the keyboard buffer, the
// time of day the game reads, and the note queue's tick. The game loop (game_loop.h) feeds
// it the keys the surface gets from its system and calls wait_begins() at every wait of the
// game.
//
// The clock is the local time of day, with the tick on real time; or, as a testing aid, the
// test clock (services/input/test_clock.h), with the tick on the test clock as in a headless
// replay, whether or not a sound device plays.
//
// A Recorder given to it writes the game down as it goes: each key taken, the tick's time
// at that moment and the clock read after it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "services/input/key_queue.h"
#include "services/input/test_clock.h"
#include "services/music/music.h"

namespace kalvorinth {

class Recorder;

// Who runs the tick while the real clock is in use.
enum class RealTicks : std::uint8_t {
  OnClock,   // wait_begins() and run_real_ticks() run the ticks due on the steady clock
  ByDevice,  // a sound device's callback runs them at the frames it plays
};

// What a key costs on the test clock.
enum class KeyTime : std::uint8_t {
  Counted,  // a hundredth: a wait for a key counts once, a key typed ahead the wait it saved
  Free,     // nothing: a script that times its keys (at lines) lets the time pass itself
};

class KeysAndTime {
 public:
  // test_start: where the test clock starts, in hundredths since midnight; nothing for the
  // local time of day.
  KeysAndTime(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_start,
              RealTicks real_ticks = RealTicks::OnClock);

  // The game's take_key() and read_clock().
  std::optional<Key> take_key();
  ClockReading read_clock();
  // A key typed; false when the buffer was full and it was dropped.
  bool push_key(Key key) { return keys_.push(key); }

  // At the start of every wait of the game: moves the test clock and runs its ticks, or runs
  // the ticks that fell due on real time. Returns whether the test clock moved.
  bool wait_begins();
  // With the real clock and RealTicks::OnClock: the ticks due now, after a sleep.
  void run_real_ticks();
  // With the test clock: lets time pass outright (a replay's sleep, a tune played out at
  // the end), with its ticks.
  void pass(long long hundredths);
  // With the test clock: runs the tick on to tick, ahead of the clock by less than a
  // hundredth (a recorded key's time to the thousandth); the clock's own ticks then wait
  // until it catches up.
  void run_ticks_to(std::uint64_t tick);
  void set_key_time(KeyTime key_time) { key_time_ = key_time; }

  // The time since start-up that the note queue's tick has reached, in thousandths of a
  // second: with the test clock its time; with the real clock the smallest thousandth
  // whose tick is the tick reached (so that a replay brought to it reaches that tick).
  std::uint64_t tick_time_ms() const;
  // With a sound device: how many ticks it has run, read from any thread. Without it the
  // steady clock since start-up stands in.
  void set_device_ticks(std::function<std::uint64_t()> ticks) { device_ticks_ = std::move(ticks); }
  // Writes the game down from now on (nothing to stop).
  void set_recorder(Recorder* recorder) { recorder_ = recorder; }
  bool music_playing() const { return music_.playing(); }
  MusicPlayer& music() { return music_; }
  ToneGenerator& tone() { return tone_; }
  // The tone stops until the tick starts the next entry (while a watched replay holds).
  void hush() { tone_.silence(); }

  bool testing() const { return test_.has_value(); }
  bool waiting_for_key() const { return keys_.waiting_for_key(); }
  KeyQueue& keys() { return keys_; }
  const KeyQueue& keys() const { return keys_; }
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
  KeyTime key_time_ = KeyTime::Counted;
  std::function<std::uint64_t()> device_ticks_;
  Recorder* recorder_ = nullptr;
  KeyQueue keys_;
  TickCounter ticks_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The system's local time of day.
ClockReading local_time_of_day();
// The system's local date and time, "2025-01-31 14:03:22".
std::string local_date_and_time();

}  // namespace kalvorinth
