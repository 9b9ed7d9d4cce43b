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

class GameLoop;

// A script as the game loop takes it at its waits: a part the loop is given (the
// ScriptPlayer below). The loop calls it only through this, so that a build that plays no
// script (the page) carries none of it.
class ScriptPart {
 public:
  virtual Pace pace() const = 0;
  // Once, by the loop it is given to: the keys it types and the test clock it sets.
  virtual void attach(KeysAndTime& kit) = 0;
  // A wait of the game, in place of a live one: the frame stays while real time catches
  // up with the script's (not at all when played as fast as it goes); its time passes; as
  // fast, the outputs are checked and the shots due written (an error ends the run); its
  // lines are taken; its end ends the run (StopRun, GameEnd::ScriptEnded).
  virtual void take_wait(GameLoop& loop) = 0;
  // The shots due at this wait (as fast only); the caller empties it.
  virtual std::vector<std::string>& shots() = 0;
  // At the end of the run: the shot lines that follow the last line taken join shots().
  virtual void take_final_shots() = 0;
  // With Pace::Watched: real time lost outside the game (a suspended terminal) is not
  // made up by hurrying.
  virtual void forget_lost_time() = 0;

 protected:
  ~ScriptPart() = default;
};

class ScriptPlayer final : public ScriptPart {
 public:
  // The virtual time of day when a replay starts; its clock lines set it.
  static constexpr long long start_of_run = 12LL * 3600 * 100;
  static constexpr int key_hold_ms = 150;

  // To be given to a game loop, which attaches it to its keys and time.
  ScriptPlayer(Script script, Pace pace);
  // kit runs the test clock; it must outlive the player.
  ScriptPlayer(KeysAndTime& kit, Script script, Pace pace);

  Pace pace() const override { return pace_; }
  void attach(KeysAndTime& kit) override;
  void take_wait(GameLoop& loop) override;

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
  void forget_lost_time() override;
  std::vector<std::string>& shots() override { return shots_; }
  void take_final_shots() override;

  // For tests that play along: lines added to the end.
  void add(const Script& lines);
  const Script& script() const { return script_; }

 private:
  bool wait_for_key_line() const { return kit_->waiting_for_key() && kit_->keys().empty(); }
  void set_key_time();
  // How far the script's time (with the holds) is ahead of real time; below 0 behind it.
  long long ms_ahead() const;

  KeysAndTime* kit_ = nullptr;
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
