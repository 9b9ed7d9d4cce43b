// SPDX-License-Identifier: MIT
// What the screen says in words, looked at at every wait of whole scripted tests: the
// menu, each question as it is answered and judged, the results, the farewell.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/kit/screen_says.h"
#include "watched_game.h"

namespace kalvorinth {

void PrintTo(const PanelWords& words, std::ostream* out) {
  *out << "{answer '" << words.answer << "', cursor ";
  if (words.cursor) {
    *out << *words.cursor;
  } else {
    *out << "hidden";
  }
  *out << ", '" << words.verdict << "', '" << words.lower_left << "', '" << words.lower_right << "'}";
}

namespace {

enum class Phase { Menu, Answering, Judged, Results };

// A test of ten questions in the quiz mode given: odd questions answered wrong with the
// first three letters of the right answer, even ones right; "N" at the retry prompt.
// Returns what was seen, and fails on anything the screen says out of turn.
std::set<std::string> watch_a_test(int mode) {
  WatchedGame game;
  Phase phase = Phase::Menu;
  int asked = 0;
  std::string expected, other, typed;
  std::set<std::string> seen;
  const std::string heading = mode == 1 ? "NAME THE STATES" : "NAME THE CAPITALS";

  const auto on_event = [&](const GameEvent& event) -> std::string {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      const Region& region = game.table[q->region];
      expected = mode == 1 ? region.name_text : region.capital_text;
      other = mode == 1 ? region.capital_text : region.name_text;
      typed = ++asked % 2 == 1 ? expected.substr(0, 3) : expected;
      phase = Phase::Answering;
      return "type " + typed + "\nkey ENTER\n";
    }
    if (const auto* a = std::get_if<AnswerEvent>(&event)) {
      phase = Phase::Judged;
      return a->correct ? "" : "key SPACE\n";
    }
    phase = Phase::Results;
    return "key N\n";
  };

  const auto at_wait = [&] {
    const ScreenSays says = screen_says(game.screen);
    const std::vector<std::string> lines = said_lines(says);
    const PanelWords& panels = says.panels;
    switch (phase) {
      case Phase::Menu:
        seen.insert("menu");
        EXPECT_EQ(lines, (std::vector<std::string>{"KALVORINTH", "1. NAME THE STATES", "2. NAME THE CAPITALS",
                                                   "ENTER ONE OF THE ABOVE", "Press 1 or 2."}));
        break;
      case Phase::Answering: {
        seen.insert("answering");
        EXPECT_EQ(says.prompt, Prompt::Answer);
        EXPECT_EQ(says.heading, heading);
        EXPECT_EQ(typed.rfind(panels.answer, 0), 0u) << panels.answer << " of " << typed;
        EXPECT_EQ(panels.cursor, panels.answer.size());
        EXPECT_EQ(panels.verdict + panels.lower_left + panels.lower_right, "");
        // The quiz stays a quiz: only the player's own typing may hold the answer.
        for (const std::string& line : lines) {
          if (line.rfind("Answer: ", 0) == 0) continue;
          EXPECT_EQ(line.find(expected), std::string::npos) << line;
          if (other != " ") {
            EXPECT_EQ(line.find(other), std::string::npos) << line;
          }
        }
        break;
      }
      case Phase::Judged: {
        std::vector<std::string> shown{heading, "Answer: " + typed};
        if (says.prompt == Prompt::AnyKey) {
          seen.insert("wrong");
          EXPECT_EQ(panels, (PanelWords{typed, std::nullopt, "WRONG", expected, other}));
          shown.insert(shown.end(), {"WRONG", expected});
        } else if (panels.verdict.empty() && !lines.empty()) {
          seen.insert("judging");  // the tune is queued before the words are spelled
          EXPECT_EQ(panels, (PanelWords{typed, std::nullopt, "", "", ""}));
          EXPECT_EQ(says.prompt, Prompt::None);
          EXPECT_EQ(lines, shown);
          break;
        } else if (!lines.empty()) {
          seen.insert("right");
          EXPECT_EQ(panels, (PanelWords{typed, std::nullopt, "CORRECT", "", other}));
          shown.push_back("CORRECT");
        } else {
          seen.insert("cleared");  // the pause before the results screen
          break;
        }
        if (other != " ") shown.push_back(other);
        if (says.prompt == Prompt::AnyKey) shown.emplace_back("Press any key to go on.");
        EXPECT_EQ(lines, shown);
        break;
      }
      case Phase::Results:
        seen.insert("results");
        EXPECT_EQ(lines, (std::vector<std::string>{"YOUR TEST IS FINISHED.", "TOTAL QUESTIONS = 10",
                                                   "YOUR SCORE IS 50 %", "TRY AGAIN (Y/N)?",
                                                   "Press Y for another test, N to stop."}));
        break;
    }
  };

  play_watched(game, "key " + std::to_string(mode) + "\n", on_event, at_wait);
  EXPECT_EQ(game.outcome.end, GameEnd::Farewell);
  EXPECT_EQ(asked, 10);
  const ScreenSays end = screen_says(game.screen);
  EXPECT_EQ(end.mode, ScreenMode::Text);
  EXPECT_EQ(said_lines(end), (std::vector<std::string>{"GAME IS OVER.", "SEE YOU LATER !!!"}));
  return seen;
}

TEST(ScreenSays, EveryWaitOfATestInEitherMode) {
  const std::set<std::string> all{"menu", "answering", "judging", "wrong", "right", "cleared", "results"};
  EXPECT_EQ(watch_a_test(1), all);
  EXPECT_EQ(watch_a_test(2), all);
}

}  // namespace
}  // namespace kalvorinth
