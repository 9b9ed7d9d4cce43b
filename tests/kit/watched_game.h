// SPDX-License-Identifier: MIT
#pragma once
// Test helper: a whole game through the headless back-end, with a player who adds script
// lines as the game's events come and a look at the screen at every wait of the game,
// which is when a back-end shows it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless/headless.h"
#include "quiz/region_table.h"

namespace kalvorinth {

struct WatchedGame {
  Screen screen;
  MusicPlayer music;
  RegionTable table;
  GameOutcome outcome;
};

// Hands the game's waits to a watcher before the headless back-end takes them.
class WatchedPlatform final : public Platform {
 public:
  WatchedPlatform(HeadlessGame& inner, std::function<void()> at_wait) : inner_(inner), at_wait_(std::move(at_wait)) {}
  std::optional<Key> take_key() override { return inner_.take_key(); }
  ClockReading read_clock() override { return inner_.read_clock(); }
  void idle() override {
    at_wait_();
    inner_.idle();
  }
  void record(const GameEvent& event) override { inner_.record(event); }

 private:
  HeadlessGame& inner_;
  std::function<void()> at_wait_;
};

// Plays script; on_event sees each event and returns the lines the player types for it.
inline void play_watched(WatchedGame& game, const std::string& script,
                         const std::function<std::string(const GameEvent&)>& on_event,
                         const std::function<void()>& at_wait) {
  load_region_table(game.table);
  HeadlessGame headless(game.screen, game.music, parse_script(script), testing::TempDir(), nullptr);
  headless.on_event = [&](const GameEvent& event) { headless.add_lines(parse_script(on_event(event))); };
  WatchedPlatform watched(headless, at_wait);
  game.outcome = headless.finish(run_game(game.screen, game.music, watched, headless));
}

}  // namespace kalvorinth
