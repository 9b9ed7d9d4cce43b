// SPDX-License-Identifier: MIT
// Whole games through the headless back-end: the menu, the question cycle, scoring, the
// results screen, the retry and the two ways out.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/headless/headless.h"
#include "platform/headless/screen_dump.h"
#include "platform/kit/recorder.h"
#include "quiz/region_table.h"
#include "quiz/quiz_game.h"

namespace kalvorinth {
namespace {

struct Game;
using Player = std::function<void(Game&, const GameEvent&)>;

// One game: the script, a player who may add lines as events arrive, and all it reported.
struct Game {
  Screen screen;
  MusicPlayer music;
  std::unique_ptr<HeadlessGame> platform;
  std::vector<QuestionEvent> questions;
  std::vector<AnswerEvent> answers;
  std::vector<ResultsEvent> results;
  std::vector<std::string> results_screens;  // the text grid when each results screen was printed
  GameOutcome outcome;
  RegionTable table;

  void add(const std::string& lines) { platform->add_lines(parse_script(lines)); }
  std::string row(int r) const { return screen.text_row(r); }
};

std::unique_ptr<Game> play(const std::string& script, const Player& player = {}, Recorder* recorder = nullptr) {
  auto game = std::make_unique<Game>();
  load_region_table(game->table);
  game->platform = std::make_unique<HeadlessGame>(game->screen, game->music, parse_script(script),
                                                      testing::TempDir(), nullptr);
  game->platform->record_to(recorder);
  Game& g = *game;
  g.platform->on_event = [&g, player](const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) g.questions.push_back(*q);
    if (const auto* a = std::get_if<AnswerEvent>(&event)) g.answers.push_back(*a);
    if (const auto* r = std::get_if<ResultsEvent>(&event)) {
      g.results.push_back(*r);
      g.results_screens.push_back(grid_text(g.screen));
    }
    if (player) player(g, event);
  };
  g.outcome = run_game(g.screen, g.music, *g.platform, *g.platform);
  const GameOutcome ended = g.platform->finish(g.outcome);
  EXPECT_EQ(ended.status, g.outcome.status) << ended.message;
  return game;
}

// Answers each question right or wrong as told, goes on after a wrong answer with a
// space, and answers each retry prompt with the given key.
Player answering(std::function<bool(int question)> right, const std::string& retry_key = "Y") {
  return [right, retry_key](Game& g, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      const Region& region = g.table[q->region];
      const std::string& expected = q->mode == 2 ? region.capital_text : region.name_text;
      const bool correct = right(static_cast<int>(g.questions.size()));
      g.add((correct ? "type " + expected + "\n" : std::string("key X\n")) + "key ENTER\n");
    } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
      if (!a->correct) g.add("key SPACE\n");
    } else if (const auto* r = std::get_if<ResultsEvent>(&event)) {
      if (r->retry_offered) g.add("key " + retry_key + "\n");
    }
  };
}

TEST(Menu, TheKeyTwoChoosesCapitalsAndEveryOtherKeyNames) {
  const std::pair<const char*, int> cases[] = {{"2", 2}, {"1", 1}, {"0", 1}, {"3", 1}, {"9", 1}, {"A", 1},
                                               {"ESC", 1}, {"ENTER", 1}, {"F1", 1}, {"UP", 1}};
  for (auto [key, mode] : cases) {
    auto g = play(std::string("key ") + key + "\nkey ESC\n");
    ASSERT_EQ(g->questions.size(), 1u) << key;
    EXPECT_EQ(g->questions[0].mode, mode) << key;
    EXPECT_EQ(g->outcome.end, GameEnd::Esc);
  }
}

TEST(Menu, TheMenuScreenWaitsForItsKey) {
  Screen screen;
  MusicPlayer music;
  HeadlessGame platform(screen, music, parse_script(""), testing::TempDir(), nullptr);
  const GameOutcome outcome = run_game(screen, music, platform, platform);
  EXPECT_EQ(outcome.end, GameEnd::ScriptEnded);
  EXPECT_EQ(screen.text_row(2), std::string(39, '%'));
  EXPECT_EQ(screen.text_row(3), "          KALVORINTH");
  EXPECT_EQ(screen.text_row(7), "         1. NAME THE STATES");
  EXPECT_EQ(screen.text_row(9), "         2. NAME THE CAPITALS");
  EXPECT_EQ(screen.text_row(12), "         ENTER ONE OF THE ABOVE");
}

TEST(Questions, ATestOfTenAndItsResultsScreen) {
  // Seven right answers of ten, then "N" at the prompt.
  auto g = play("key 1\n", answering([](int q) { return q <= 7; }, "N"));
  ASSERT_EQ(g->questions.size(), 10u);
  EXPECT_EQ(g->questions[0].drawn, 1);
  EXPECT_EQ(g->questions[0].test, 1);
  EXPECT_EQ(g->questions[0].asked, 1);
  EXPECT_EQ(g->questions[9].asked, 10);
  ASSERT_EQ(g->results.size(), 1u);
  EXPECT_EQ(g->results[0].total, 10);
  EXPECT_EQ(g->results[0].score, 70);
  EXPECT_TRUE(g->results[0].retry_offered);
  const std::string expected_screen =
      "\n    YOUR TEST IS FINISHED.\n\n     TOTAL QUESTIONS = 10\n\n      YOUR SCORE IS 70 %\n";
  EXPECT_EQ(g->results_screens[0].substr(0, expected_screen.size()), expected_screen);
  EXPECT_EQ(g->outcome.end, GameEnd::Farewell);
  EXPECT_EQ(g->screen.mode(), ScreenMode::Text);
  EXPECT_EQ(g->row(8), std::string(29, ' ') + "GAME IS OVER.");
  EXPECT_EQ(g->row(10), std::string(27, ' ') + "SEE YOU LATER !!!");
  EXPECT_EQ(g->screen.cursor_row(), 23);
  EXPECT_EQ(g->screen.cursor_column(), 1);
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A form of the right answer as the player types it, and how it is judged. A form that
// changes what an answer lacks (a full stop, a blank) gives nothing for that answer.
struct AnswerForm {
  const char* form;
  std::optional<std::string> (*typed)(std::string right);
  bool correct;
};

std::optional<std::string> without(std::string text, char c) {
  const std::size_t at = text.find(c);
  if (at == std::string::npos) return std::nullopt;
  return text.erase(at, 1);
}

const AnswerForm answer_forms[] = {
    {"in lower case", [](std::string r) -> std::optional<std::string> {
       for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
       return r;
     }, true},
    {"with a trailing blank", [](std::string r) -> std::optional<std::string> { return r + " "; }, false},
    {"without its full stop", [](std::string r) { return without(r, '.'); }, false},
    {"without its blank", [](std::string r) { return without(r, ' '); }, false},
    {"as an empty line", [](std::string) -> std::optional<std::string> { return ""; }, false},
};

TEST(Questions, TheAnswerIsComparedExactly) {
  // Capitals in a run that asks every state once, so that each form meets an answer it
  // applies to. Questions where the next form gives nothing are answered right.
  struct Typed {
    const AnswerForm* form;  // none for a right answer
    std::string text;
  };
  std::vector<Typed> typed;
  std::size_t next_form = 0;
  const std::size_t form_count = std::size(answer_forms);
  auto g = play("key 2\n", [&](Game& game, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      if (next_form == form_count) {
        game.add("key ESC\n");
        return;
      }
      const std::string& capital = game.table[q->region].capital_text;
      const AnswerForm& form = answer_forms[next_form];
      const std::optional<std::string> text = form.typed(capital);
      typed.push_back({text ? &form : nullptr, text.value_or(capital)});
      if (text) ++next_form;
      game.add((typed.back().text.empty() ? "" : "type " + typed.back().text + "\n") + "key ENTER\n");
    } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
      // Esc after the last wrong answer only leads on to the next question.
      if (!a->correct) game.add(next_form == form_count && game.answers.size() == typed.size() ? "key ESC\n" : "key SPACE\n");
    } else if (const auto* r = std::get_if<ResultsEvent>(&event)) {
      if (r->retry_offered) game.add("key Y\n");
    }
  });
  EXPECT_EQ(next_form, form_count);
  ASSERT_EQ(g->answers.size(), typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char* form = typed[i].form ? typed[i].form->form : "as it is";
    EXPECT_EQ(g->answers[i].correct, typed[i].form ? typed[i].form->correct : true) << g->answers[i].expected << " " << form;
    EXPECT_EQ(g->answers[i].text, upper_case(typed[i].text)) << form;
  }
  EXPECT_EQ(g->questions.size(), typed.size() + 1);
  EXPECT_EQ(g->outcome.end, GameEnd::Esc);
}

struct RunCase {
  int mode;
  int regions;
  int tests;
  int last_test_questions;
};

TEST(Runs, RetryingAfterEveryTestAsksEachRegionOnce) {
  for (const RunCase c : {RunCase{1, 53, 6, 3}, RunCase{2, 48, 5, 8}}) {
    auto g = play("key " + std::to_string(c.mode) + "\n", answering([](int q) { return q % 3 != 0; }));
    ASSERT_EQ(static_cast<int>(g->questions.size()), c.regions);
    std::set<int> asked;
    for (const QuestionEvent& q : g->questions) {
      asked.insert(q.region);
      EXPECT_TRUE(c.mode == 1 || q.region <= RegionTable::last_state) << q.region;
    }
    EXPECT_EQ(static_cast<int>(asked.size()), c.regions);
    EXPECT_EQ(g->questions.back().test, c.last_test_questions);
    EXPECT_EQ(g->questions.back().drawn, c.regions);
    ASSERT_EQ(static_cast<int>(g->results.size()), c.tests);
    EXPECT_EQ(g->results.back().total, c.regions);
    EXPECT_FALSE(g->results.back().retry_offered);
    EXPECT_TRUE(g->results[static_cast<std::size_t>(c.tests - 2)].retry_offered);
    EXPECT_EQ(g->results.back().score, (100 * (c.regions - c.regions / 3)) / c.regions);
    EXPECT_EQ(g->results_screens.back().find("TRY AGAIN"), std::string::npos);
    EXPECT_EQ(g->outcome.end, GameEnd::Farewell);
  }
}

TEST(Runs, LowerAndUpperCaseYRetryAndOtherKeysEndTheGame) {
  struct Case {
    const char* key;
    bool retries;
  };
  const Case cases[] = {{"y", true},  {"Y", true},     {"n", false},    {"N", false},
                        {"ESC", false}, {"SPACE", false}, {"ENTER", false}};
  for (const Case& c : cases) {
    const char* const key = c.key;
    const bool retries = c.retries;
    int results_seen = 0;
    auto g = play("key 1\n", [&](Game& game, const GameEvent& event) {
      if (std::holds_alternative<ResultsEvent>(event) && ++results_seen == 2) {
        game.add("key N\n");
        return;
      }
      answering([](int q) { return q <= 15; }, key)(game, event);
    });
    EXPECT_EQ(g->outcome.end, GameEnd::Farewell) << key;
    if (retries) {
      ASSERT_EQ(g->results.size(), 2u) << key;
      EXPECT_EQ(g->results[1].total, 20);
      EXPECT_EQ(g->results[1].score, 75);
      EXPECT_EQ(g->questions[10].test, 1);
      EXPECT_EQ(g->questions[10].drawn, 11);
    } else {
      EXPECT_EQ(g->results.size(), 1u) << key;
      EXPECT_EQ(g->row(8), std::string(29, ' ') + "GAME IS OVER.");
    }
  }
}

TEST(Runs, ScoresAreExactWholePercentages) {
  for (int asked = 1; asked <= 53; ++asked) {
    for (int correct = 0; correct <= asked; ++correct) {
      ASSERT_EQ(score_percent(static_cast<float>(correct), static_cast<float>(asked)), (100 * correct) / asked)
          << correct << " of " << asked;
    }
  }
  EXPECT_EQ(score_percent(29, 50), 58);
  EXPECT_EQ(score_percent(2, 3), 66);
}

TEST(Keys, AnEnterTypedAheadDuringThePauseSubmitsAnEmptyAnswer) {
  auto g = play("key 1\n", [](Game& game, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      if (game.questions.size() == 1) game.add("type " + game.table[q->region].name_text + "\nkey ENTER\nsleep 0.5\nnow key ENTER\n");
      if (game.questions.size() == 2) game.add("key ESC\n");
    }
  });
  ASSERT_EQ(g->answers.size(), 2u);
  EXPECT_TRUE(g->answers[0].correct);
  EXPECT_EQ(g->answers[1].text, "");
  EXPECT_FALSE(g->answers[1].correct);
}

TEST(Ending, EscOnTheAnswerLineShowsTheNotice) {
  auto g = play("key 1\ntype NEV\nkey ESC\n");
  EXPECT_EQ(g->outcome.status, 0);
  EXPECT_EQ(g->outcome.end, GameEnd::Esc);
  EXPECT_TRUE(g->results.empty());
  EXPECT_EQ(g->screen.text_columns(), 80);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(g->row(r), esc_notice_lines[static_cast<std::size_t>(r - 1)]);
    EXPECT_LE(esc_notice_lines[static_cast<std::size_t>(r - 1)].size(), 80u);
  }
  EXPECT_EQ(g->screen.cursor_row(), 5);
  EXPECT_FALSE(g->music.playing());
}

TEST(Ending, ABackEndsOwnFailureMidTuneStopsTheTuneAndEndsWithItsMessage) {
  // The second question begins while the first answer's tune still plays.
  auto g = play("key 1\nkey ENTER SPACE\n", [](Game& game, const GameEvent& event) {
    if (std::holds_alternative<QuestionEvent>(event) && game.questions.size() == 2) {
      EXPECT_TRUE(game.music.playing());
      throw std::runtime_error("the display went away");
    }
  });
  EXPECT_EQ(g->outcome.status, 1);
  EXPECT_EQ(g->outcome.end, GameEnd::Error);
  EXPECT_EQ(g->outcome.message, "the display went away");
  EXPECT_FALSE(g->music.playing());
  EXPECT_EQ(g->music.waiting(), 0u);
}

TEST(Clock, APauseAcrossMidnightLastsThreeSeconds) {
  long long answered_at = -1, next_question_at = -1;
  auto g = play("key 1\n", [&](Game& game, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      if (game.questions.size() == 1) game.add("type " + game.table[q->region].name_text + "\nclock 23:59:59.00\nkey ENTER\n");
      if (game.questions.size() == 2) {
        next_question_at = game.platform->elapsed_hundredths();
        game.add("key ESC\n");
      }
    } else if (std::holds_alternative<AnswerEvent>(event)) {
      answered_at = game.platform->elapsed_hundredths();
    }
  });
  ASSERT_EQ(g->questions.size(), 2u);
  EXPECT_GE(next_question_at - answered_at, 300);
  EXPECT_LE(next_question_at - answered_at, 302);
}

TEST(Clock, AClockLineAfterAnAtLineIsTakenWithItsKeyNotDuringThePause) {
  long long answered_at = -1, next_question_at = -1;
  auto g = play("key 1\n", [&](Game& game, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      if (game.questions.size() == 1) game.add("type " + game.table[q->region].name_text + "\nkey ENTER\n");
      if (game.questions.size() == 2) next_question_at = game.platform->elapsed_hundredths();
    } else if (std::holds_alternative<AnswerEvent>(event)) {
      // Its time comes during the pause; the clock it sets would end the pause at once.
      answered_at = game.platform->elapsed_hundredths();
      game.add("at " + std::to_string(answered_at / 100 + 1) + "\nclock 23:59:59.00\nkey ESC\n");
    }
  });
  ASSERT_EQ(g->questions.size(), 2u);
  EXPECT_GE(next_question_at - answered_at, 300);
  EXPECT_EQ(g->outcome.end, GameEnd::Esc);
}

// A game recorded as it is played (here on the test clock, as with KALVORINTH_FIXED_CLOCK):
// right and wrong answers, keys typed during a pause, a Backspace over a full stop, Esc.
TEST(Recording, EachKeyWithItsTickTimeAndTheClockReadAfterItReplaysAsTheSameGame) {
  Recorder recorder;
  recorder.start("a test");
  int keys = 1;
  auto g = play("key 1\n", [&](Game& game, const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      const std::string name = game.table[q->region].name_text;
      if (game.questions.size() == 1) {
        game.add("type " + name + "\nkey ENTER\nsleep 0.5\nnow type ZZ\n");
        keys += static_cast<int>(name.size()) + 3;
      } else if (game.questions.size() == 2) {
        game.add("key BACKSPACE BACKSPACE\ntype A.\nkey BACKSPACE ENTER SPACE\n");
        keys += 7;
      } else {
        game.add("key ESC\n");
        ++keys;
      }
    }
  }, &recorder);
  GameOutcome outcome = g->outcome;
  recorder.finish(outcome, 0);
  ASSERT_EQ(g->questions.size(), 3u);
  ASSERT_EQ(g->answers.size(), 2u);
  EXPECT_TRUE(g->answers[0].correct);
  EXPECT_EQ(g->answers[1].text, "A");

  const std::string& text = recorder.text();
  EXPECT_EQ(text.rfind("# Recorded by kalvorinth ", 0), 0u) << text;
  EXPECT_NE(text.find(" in a test on "), std::string::npos);
  const Script script = parse_script(text);
  EXPECT_TRUE(script.timed());
  ASSERT_GE(script.size(), 3u);
  EXPECT_EQ(script[0].thousandths, 10) << "the menu's key, taken at the first hundredth";
  EXPECT_EQ(script_line_text(script[1]), "clock 12:00:00.01");
  EXPECT_EQ(script_line_text(script[2]), "key 1");
  int key_lines = 0, clock_lines = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script.kind(i) != ScriptLine::Kind::Keys) continue;
    ++key_lines;
    EXPECT_EQ(script.kind(i - 1 - (script.kind(i - 1) == ScriptLine::Kind::Clock)), ScriptLine::Kind::At);
    clock_lines += script.kind(i - 1) == ScriptLine::Kind::Clock;
  }
  EXPECT_EQ(key_lines, keys);
  EXPECT_EQ(clock_lines, keys - 2) << "every key but the one after the wrong answer and Esc reseeds";

  auto again = play(text);
  EXPECT_EQ(again->outcome.end, GameEnd::Esc);
  ASSERT_EQ(again->questions.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(again->questions[i].region, g->questions[i].region);
  ASSERT_EQ(again->answers.size(), 2u);
  EXPECT_EQ(again->answers[1].text, "A");
  EXPECT_EQ(grid_text(again->screen), grid_text(g->screen));
}

}  // namespace
}  // namespace kalvorinth
