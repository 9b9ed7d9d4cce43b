// SPDX-License-Identifier: MIT
#pragma once
// The review of a test, outside the game's picture: the questions answered in it, in
// order, what was typed, right or wrong, and the right answer; built from the game's
// events and kept until the next test starts. A question enters the review only with its
// answer, so the review never names the region being asked.
//
// As text, for a terminal of 80 columns:
//
//   Test 1, NAME THE CAPITALS: 1 of 2 right
//    1. TEXAS: AUSTIN    right
//    2. OHIO: COLUMBUS   wrong, typed "COLUMBUS "
//
// (in quiz mode 1 a question is the region's name alone; the verdicts stand in one column,
// two blanks after the longest question). With --describe each question's description
// follows its line, indented by four blanks and folded within 76 columns. A test left before its results says "not
// finished" after its heading; a test before its first answer has no lines. No line is
// longer than 70 characters (a name and a capital of 14, an answer line of 19 full stops).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/files.h"
#include "platform/kit/run_output.h"
#include "services/platform.h"

namespace kalvorinth {

class QuestionDescriber;

struct ReviewedAnswer {
  int question = 0;      // its number in the test, from 1
  std::string region;    // the region's name
  std::string expected;  // the right answer: the name, or in quiz mode 2 the capital
  std::string typed;
  bool correct = false;
  std::string description;  // the question's description (--describe), or empty
  friend bool operator==(const ReviewedAnswer&, const ReviewedAnswer&) = default;
};

class TestReview {
 public:
  // Every event of the game, in order; with an answer, the description its question was
  // given, if any, which the review of a run writes under its line.
  void see(const GameEvent& event, std::string_view description = {});

  int test() const { return test_; }  // the test's number in the run, from 1; 0 before the first
  int quiz_mode() const { return quiz_mode_; }
  const std::vector<ReviewedAnswer>& answers() const { return answers_; }
  bool finished() const { return finished_; }  // its results screen has been shown
  std::vector<std::string> lines() const;

 private:
  int test_ = 0;
  int quiz_mode_ = 0;
  std::vector<ReviewedAnswer> answers_;
  std::optional<QuestionEvent> asked_;  // the question waiting for its answer
  bool finished_ = false;
};

// The reviews of every test of a run, as text: each test's lines, each ended by a line
// feed, a blank line between two tests; empty before the first answer. The terminal and
// the window print it at the end of the game, and --review FILE writes it.
class RunReview final : public RunOutput {
 public:
  // pending: where the file of --review goes once it is written.
  explicit RunReview(PendingFiles& pending) : pending_(pending) {}

  // The file of --review, made under a temporary name that joins the run's PendingFiles at
  // the end (an older file keeps its text unless the run succeeds). False, with the
  // message, when it cannot be made.
  bool open(const std::string& path, std::string& error);

  void event(const GameEvent& event) override;
  // The questions' descriptions go into the review (--describe); the describer hears each
  // question before the review does.
  void describe_with(const QuestionDescriber& describer) { describer_ = &describer; }
  // Writes the file, if one was named; a failure makes the run one.
  void finish(GameOutcome& outcome, std::uint64_t tick) override;
  std::string text() const;

 private:
  PendingFiles& pending_;
  const QuestionDescriber* describer_ = nullptr;
  TestReview test_;
  std::string earlier_;  // the reviews of the tests before it
  OutputFile file_;
};

}  // namespace kalvorinth
