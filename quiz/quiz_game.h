// SPDX-License-Identifier: MIT
#pragma once
// The quiz game: the menu, the question cycle with its judging and scoring, and the screens
// that end a test or the run, as straight-line procedures over one QuizSession.

#include <string_view>

#include "quiz/glyphs.h"
#include "quiz/quiz_session.h"
#include "quiz/region_table.h"
#include "services/input/input.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

constexpr std::string_view correct_tune = "MBT250L8O3CO2AL4FAO3CL2FL8AGL4FO2ABO3L4C";
constexpr std::string_view wrong_tune = "MBT250O2L2CP55L5CCL2CL4D#L4DDCCO1BO2L2C";

// How the program ended.
enum class Ending { Farewell, EscNotice };

// What one pass of the question cycle came to.
enum class CycleEnd { NextQuestion, TestOver, Quit };

// The game's procedures over the run's one QuizSession, with the region table, the glyph
// set and the services they are written against.
class QuizGame {
 public:
  QuizGame(Screen& screen, MusicPlayer& music, Platform& platform);

  // The program's main line: start-up, the menu, then questions and results until the
  // farewell screen or the Esc notice. Returns with that screen showing.
  Ending run_session();

  CycleEnd run_question_cycle();
  // The game's own draw, or the next region of a practice game where the platform has one.
  void pick_region();
  // False when the player pressed Esc, after the Esc notice has been shown.
  bool read_answer();
  void judge_answer();
  void reseed_from_clock();
  void pause_seconds(int n);
  void wait_any_key();
  // True when the player asked for another test.
  bool show_results();
  void show_farewell();
  void show_esc_notice();

  const QuizSession& session() const { return session_; }
  const RegionTable& regions() const { return regions_; }
  const RandomGenerator& random() const { return random_; }

 private:
  // Waits for a key, with the screen's record saying what for until the key is taken.
  KeyText wait_for_key(Prompt prompt);
  int region_index() const;
  // Draws among the first regions of the practice list not yet asked; false when it has none.
  bool pick_practice_region(const PracticeOrder& practice);
  void menu();

  Screen& screen_;
  MusicPlayer& music_;
  Platform& platform_;
  QuizSession session_;
  RegionTable regions_;
  GlyphSet glyphs_;
  RandomGenerator random_;
  AnswerLine answer_line_;
};

// The four lines of the notice shown when the player leaves with Esc.
extern const std::array<std::string_view, 4> esc_notice_lines;

// The score in per cent: correct answers of the questions asked, rounded down.
long double score_percent(float correct_count, float asked_count);

}  // namespace kalvorinth
