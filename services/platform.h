// SPDX-License-Identifier: MIT
#pragma once
// Everything the game needs from outside: the keyboard buffer, the time of day, and a
// place to wait. The platform layer's one game loop implements it (platform/kit/
// game_loop.h, over each back-end's Surface); the core never includes the platform. The
// loop is also given the Screen the back-end shows and the MusicPlayer whose tick it runs.

#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "services/game_end.h"
#include "services/input/input.h"

namespace kalvorinth {

// What the game reports as it goes, on every surface: the run's outputs hear it (the trace,
// the review, the page, the progress record).
struct QuestionEvent {
  int mode = 0;
  int test = 0;
  int drawn = 0;
  int asked = 0;
  int region = 0;
  std::string name;
};
struct AnswerEvent {
  std::string text;
  std::string expected;
  bool correct = false;
};
struct ResultsEvent {
  int total = 0;
  int score = 0;
  bool retry_offered = false;
};
using GameEvent = std::variant<QuestionEvent, AnswerEvent, ResultsEvent>;

// The regions a practice game asks, for quiz modes 1 and 2, the most needed first. Each
// question is drawn among the first regions not yet asked, as many as the test has
// questions left, so those at the head of a test's list are all asked within that test. A
// mode with no list, or whose list is used up, is drawn as the game draws.
struct PracticeOrder {
  std::array<std::vector<int>, 2> regions;
  const std::vector<int>& of(int mode) const { return regions[mode == 2 ? 1 : 0]; }
  bool empty() const { return regions[0].empty() && regions[1].empty(); }
  friend bool operator==(const PracticeOrder&, const PracticeOrder&) = default;
};

class Platform : public KeyboardBuffer, public Clock {
 public:
  // Called at every wait of the game (the pauses, every wait for a key, the music
  // waits), so the platform can take its events, show the frame, run the tick and sleep
  // until something happens instead of spinning a core. It may end the run from here by
  // throwing StopRun (the window was closed, the script ran out).
  virtual void idle() = 0;
  virtual void record(const GameEvent& event) { (void)event; }
  // A practice game's regions; nothing for the game's own draw.
  virtual const PracticeOrder* practice_order() const { return nullptr; }
};

// Thrown by the platform's idle() to end the run at once, as outcome says.
struct StopRun {
  explicit StopRun(GameEnd end, int status = 0, std::string message = {})
      : outcome{end, status, std::move(message)} {}
  GameOutcome outcome;
};

}  // namespace kalvorinth
