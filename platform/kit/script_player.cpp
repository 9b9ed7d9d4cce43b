// SPDX-License-Identifier: MIT
#include "platform/kit/script_player.h"

#include <string>

#include <algorithm>
#include <span>
#include <utility>

#include "platform/kit/game_loop.h"
#include "platform/kit/run_output.h"
#include "platform/kit/surface.h"
#include "services/platform.h"

namespace kalvorinth {

ScriptPlayer::ScriptPlayer(Script script, Pace pace) : script_(std::move(script)), pace_(pace) {}

ScriptPlayer::ScriptPlayer(KeysAndTime& kit, Script script, Pace pace) : ScriptPlayer(std::move(script), pace) {
  attach(kit);
}

void ScriptPlayer::attach(KeysAndTime& kit) {
  kit_ = &kit;
  // Real time is counted from the game's start.
  start_ = std::chrono::steady_clock::now();
  set_key_time();
}

void ScriptPlayer::take_wait(GameLoop& loop) {
  int ms = wait_ms();
  do {
    loop.sleep_and_look(ms);
  } while ((ms = wait_ms()) > 0);
  pass_time();
  if (pace_ == Pace::AsFast) {
    if (RunOutput* outputs = loop.outputs()) {
      if (std::string error = outputs->check(loop.ticks()); !error.empty())
        throw StopRun{GameEnd::Error, 1, std::move(error)};
    }
    if (std::string error = loop.surface().shots_due(shots_); !error.empty())
      throw StopRun{GameEnd::Error, 1, std::move(error)};
  }
  take_lines();
  loop.lines_taken();
  if (used_up() && play_out_tune()) throw StopRun{GameEnd::ScriptEnded};
}

void ScriptPlayer::set_key_time() {
  if (kit_) kit_->set_key_time(script_.timed() ? KeyTime::Free : KeyTime::Counted);
}

void ScriptPlayer::add(const Script& lines) {
  script_.add(lines);
  set_key_time();
}

void ScriptPlayer::pass_time() {
  const bool moved = kit_->wait_begins();
  if (!moved && until_ && kit_->test_clock().elapsed() < *until_) kit_->pass(1);
}

void ScriptPlayer::take_lines() {
  while (next_line_ < script_.size()) {
    const std::size_t line = next_line_;
    const long long elapsed = kit_->test_clock().elapsed();
    switch (script_.kind(line)) {
      case ScriptLine::Kind::Clock:
        kit_->test_clock().set_time_of_day(script_.hundredths(line));
        break;
      case ScriptLine::Kind::NowKeys:
        for (const Key key : script_.keys(line)) kit_->push_key(key);
        break;
      case ScriptLine::Kind::Keys: {
        // One key each time the game waits for a key with nothing typed; the next line is
        // taken after the game has read and handled the key.
        if (!wait_for_key_line()) return;
        if (pace_ == Pace::Watched && !script_.timed() && !holding_) {
          holding_ = true;
          held_ms_ += key_hold_ms;
          if (kit_->music_playing()) kit_->hush();
          return;
        }
        holding_ = false;
        const std::span<const Key> keys = script_.keys(line);
        kit_->push_key(keys[next_key_++]);
        if (next_key_ == keys.size()) {
          next_key_ = 0;
          ++next_line_;
        }
        return;
      }
      case ScriptLine::Kind::Sleep:
        if (!until_) until_ = elapsed + script_.hundredths(line);
        if (elapsed < *until_) return;
        until_.reset();
        break;
      case ScriptLine::Kind::At: {
        // The key after it is typed at its time, or as soon as the game waits for it.
        const long long thousandths = script_.thousandths(line);
        if (!until_) until_ = thousandths / 10;
        if (elapsed < *until_ || !wait_for_key_line()) return;
        until_.reset();
        kit_->run_ticks_to(ticks_in_microseconds(static_cast<std::uint64_t>(thousandths) * 1000));
        break;
      }
      case ScriptLine::Kind::Practice:
        break;  // the run has read it before the game began
      case ScriptLine::Kind::Shot:
        // A shot waits for the next wait of the game; watched, it is left out.
        if (pace_ == Pace::Watched) break;
        shots_.emplace_back(script_.name(line));
        ++next_line_;
        return;
    }
    ++next_line_;
  }
}

bool ScriptPlayer::used_up() const { return next_line_ >= script_.size() && wait_for_key_line(); }

bool ScriptPlayer::play_out_tune() {
  // The last tune plays out, so that the trace holds all of it.
  if (pace_ == Pace::AsFast) {
    while (kit_->music_playing()) kit_->pass(1);
    return true;
  }
  if (!kit_->music_playing()) return true;
  kit_->pass(1);
  return false;
}

long long ScriptPlayer::ms_ahead() const {
  const auto due = start_ + std::chrono::milliseconds(kit_->test_clock().elapsed() * 10 + held_ms_);
  return std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
}

int ScriptPlayer::wait_ms() const {
  if (pace_ == Pace::AsFast) return 0;
  return static_cast<int>(std::clamp<long long>(ms_ahead(), 0, 1000));
}

void ScriptPlayer::forget_lost_time() {
  const long long ahead = ms_ahead();
  if (ahead < 0) held_ms_ -= ahead;
}

void ScriptPlayer::take_final_shots() {
  while (next_line_ < script_.size() && script_.kind(next_line_) == ScriptLine::Kind::Shot)
    shots_.emplace_back(script_.name(next_line_++));
}

}  // namespace kalvorinth
