// SPDX-License-Identifier: MIT
#pragma once
// Everything the game needs from outside: the keyboard buffer, the time of day, and a
// place to wait. A back-end implements it; the core never includes a back-end. Each
// back-end is also given the Screen to show and the MusicPlayer whose tick it runs.

#include <string>
#include <utility>
#include <variant>

#include "services/game_end.h"
#include "services/input/input.h"

namespace kalvorinth {

// What the game reports as it goes, for the headless trace. Other back-ends ignore it.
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

class Platform : public KeyboardBuffer, public Clock {
 public:
  // Called at every wait of the game (the pauses, every wait for a key, the music
  // waits), so a back-end can pump its events, show the frame, run the tick and sleep
  // until something happens instead of spinning a core. A native back-end may end the
  // run from here by throwing StopRun (the window was closed, the script ran out).
  virtual void idle() = 0;
  virtual void record(const GameEvent& event) { (void)event; }
};

// Thrown by a back-end's idle() to end the run at once, as outcome says.
struct StopRun {
  explicit StopRun(GameEnd end, int status = 0, std::string message = {})
      : outcome{end, status, std::move(message)} {}
  GameOutcome outcome;
};

}  // namespace kalvorinth
