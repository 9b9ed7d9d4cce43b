// SPDX-License-Identifier: MIT
// The review of a test: its lines for the events of a test, and over whole headless games
// that it lists the answers the game judged and starts again with each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/review.h"
#include "watched_game.h"

namespace kalvorinth {
namespace {

QuestionEvent question(int mode, int test, std::string name) { return {mode, test, test, test, 1, std::move(name)}; }

std::vector<std::string> review_of(const std::vector<GameEvent>& events) {
  TestReview review;
  for (const GameEvent& event : events) review.see(event);
  return review.lines();
}

TEST(Review, LinesOfATest) {
  struct Case {
    const char* what;
    std::vector<GameEvent> events;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"names: right, a trailing blank, nothing typed, no full stop",
       {question(1, 1, "TEXAS"), AnswerEvent{"TEXAS", "TEXAS", true},
        question(1, 2, "NORTH CAROLINA"), AnswerEvent{"NORTH CAROLINA ", "NORTH CAROLINA", false},
        question(1, 3, "OHIO"), AnswerEvent{"", "OHIO", false},
        ResultsEvent{3, 33, true}},
       {"Test 1, NAME THE STATES: 1 of 3 right",
        " 1. TEXAS           right",
        " 2. NORTH CAROLINA  wrong, typed \"NORTH CAROLINA \"",
        " 3. OHIO            wrong, typed nothing"}},
      {"capitals, a test of ten, the second of the run",
       {question(2, 1, "UTAH"), AnswerEvent{"", "SALT LAKE CITY", false}, ResultsEvent{1, 0, true},
        question(2, 1, "MINNESOTA"), AnswerEvent{"ST PAUL", "ST. PAUL", false},
        question(2, 2, "IOWA"), AnswerEvent{"DES MOINES", "DES MOINES", true},
        question(2, 3, "A"), AnswerEvent{"X", "B", false}, question(2, 4, "A"), AnswerEvent{"X", "B", false},
        question(2, 5, "A"), AnswerEvent{"X", "B", false}, question(2, 6, "A"), AnswerEvent{"X", "B", false},
        question(2, 7, "A"), AnswerEvent{"X", "B", false}, question(2, 8, "A"), AnswerEvent{"X", "B", false},
        question(2, 9, "A"), AnswerEvent{"X", "B", false}, question(2, 10, "OHIO"), AnswerEvent{"COLUMBUS", "COLUMBUS", true},
        ResultsEvent{11, 18, true}},
       {"Test 2, NAME THE CAPITALS: 2 of 10 right",
        " 1. MINNESOTA: ST. PAUL  wrong, typed \"ST PAUL\"",
        " 2. IOWA: DES MOINES     right",
        " 3. A: B                 wrong, typed \"X\"",
        " 4. A: B                 wrong, typed \"X\"",
        " 5. A: B                 wrong, typed \"X\"",
        " 6. A: B                 wrong, typed \"X\"",
        " 7. A: B                 wrong, typed \"X\"",
        " 8. A: B                 wrong, typed \"X\"",
        " 9. A: B                 wrong, typed \"X\"",
        "10. OHIO: COLUMBUS       right"}},
      {"left with Esc: the question being asked is not named",
       {question(1, 1, "TEXAS"), AnswerEvent{"TEXAS", "TEXAS", true}, question(1, 2, "OHIO")},
       {"Test 1, NAME THE STATES, not finished: 1 of 1 right",
        " 1. TEXAS  right"}},
      {"before the first answer", {question(1, 1, "TEXAS")}, {}},
      {"a new test before its first answer", {question(1, 1, "TEXAS"), AnswerEvent{"TEXAS", "TEXAS", true},
        ResultsEvent{1, 100, true}, question(1, 1, "OHIO")}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(review_of(c.events), c.lines) << c.what;
}

// Two tests of capitals, some answers right: at each results screen the review holds the
// test's ten answers as the game judged them, and it starts again with the next test.
TEST(Review, FollowsTheGameTestByTest) {
  WatchedGame game;
  TestReview review;
  std::vector<ReviewedAnswer> judged;
  std::string asked;
  int results = 0;
  const auto on_event = [&](const GameEvent& event) -> std::string {
    review.see(event);
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      if (q->test == 1) judged.clear();
      asked = q->name;
      for (const std::string& line : review.lines()) EXPECT_EQ(line.find(q->name), std::string::npos) << line;
      const std::string& capital = game.table[q->region].capital_text;
      return (q->asked % 3 == 0 ? "type " + capital : std::string("type X")) + "\nkey ENTER\n";
    }
    if (const auto* a = std::get_if<AnswerEvent>(&event)) {
      judged.push_back({static_cast<int>(judged.size()) + 1, asked, a->expected, a->text, a->correct, {}});
      return a->correct ? "" : "key SPACE\n";
    }
    ++results;
    EXPECT_TRUE(review.finished());
    EXPECT_EQ(review.test(), results);
    EXPECT_EQ(review.quiz_mode(), 2);
    EXPECT_EQ(review.answers(), judged);
    EXPECT_EQ(review.lines().size(), 11u);
    return results == 1 ? "key Y\n" : "key N\n";
  };
  play_watched(game, "key 2\n", on_event, [] {});
  EXPECT_EQ(results, 2);
  EXPECT_EQ(game.outcome.end, GameEnd::Farewell);
  EXPECT_EQ(review.answers().size(), 10u);
}

}  // namespace
}  // namespace kalvorinth
