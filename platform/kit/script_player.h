// SPDX-License-Identifier: MIT
#pragma once
// The script player: a replay script's lines, taken at the game's waits as docs/replay.md
// says ("When lines are taken"), typing the keys into the kit and setting its test clock.
// The headless run plays a script as fast as it can and writes its shots; --replay in the
// window and the terminal shows it at the speed it was played, without its shots.
//
// A script with at lines (every recording) is timed by them: its keys cost no time of
// their own, time passes up to each at line, and the tick is brought to its thousandth,
// so that each key is taken at the tick and the time of day it was taken live.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/keys_and_time.h"
#include "platform/kit/replay_script.h"

namespace kalvorinth {

enum class Pace : std::uint8_t {
  AsFast,   // the headless run: virtual time alone
  Watched,  // --replay: the back-end's waits sleep until real time catches up with the
            // script's; a script without at lines types a key at a wait for a key only
            // key_hold_ms of real time after the wait began, virtual time standing still
};

class ScriptPlayer {
 public:
  // The virtual time of day when a replay starts; its clock lines set it.
  static constexpr long long start_of_run = 12LL * 3600 * 100;
  static constexpr int key_hold_ms = 150;

  // kit runs the test clock; it must outlive the player.
  ScriptPlayer(KeysAndTime& kit, Script script, Pace pace);

  // At the start of every wait of the game: the kit's wait, and the hundredth that a sleep
  // or an at line lets pass while the game waits for a key.
  void pass_time();
  // The lines due at this wait.
  void take_lines();
  // Whether the script is used up: every line taken, and the game waits for a key with
  // nothing typed. The run ends there once the last tune has played out.
  bool used_up() const;
  // Moves the test clock on while the last tune plays: to its end at once when as fast, a
  // hundredth a wait when watched. True when no tune plays any more.
  bool play_out_tune();
  // With Pace::Watched: how long this wait sleeps before its time passes, in milliseconds.
  int wait_ms() const;
  // With Pace::Watched: real time lost outside the game (a suspended terminal) is not
  // made up by hurrying.
  void forget_lost_time();

  // The shots due at this wait (as fast only); the caller empties it.
  std::vector<std::string>& shots() { return shots_; }
  // At the end of the run: the shot lines that follow the last line taken join shots().
  void take_final_shots();

  // For tests that play along: lines added to the end.
  void add(const Script& lines);
  const Script& script() const { return script_; }

 private:
  bool wait_for_key_line() const { return kit_.waiting_for_key() && kit_.keys().empty(); }
  void set_key_time();
  // How far the script's time (with the holds) is ahead of real time; below 0 behind it.
  long long ms_ahead() const;

  KeysAndTime& kit_;
  Script script_;
  Pace pace_;
  std::size_t next_line_ = 0;
  std::size_t next_key_ = 0;             // within a key line
  std::optional<long long> until_;       // a sleep's or an at line's end, hundredths since start-up
  bool holding_ = false;                 // watched: the next key waits for its hold
  long long held_ms_ = 0;                // watched: real time added by the holds
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<std::string> shots_;
};

}  // namespace kalvorinth
