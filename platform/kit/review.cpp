// SPDX-License-Identifier: MIT
#include "platform/kit/review.h"

#include <algorithm>

#include "platform/kit/report.h"
#include "quiz/map_screen.h"

namespace kalvorinth {

void TestReview::see(const GameEvent& event) {
  if (const auto* question = std::get_if<QuestionEvent>(&event)) {
    if (question->test == 1) {
      const int next = test_ + 1;
      *this = TestReview{};
      test_ = next;
    }
    asked_ = *question;
  } else if (const auto* answer = std::get_if<AnswerEvent>(&event)) {
    if (!asked_) return;
    answers_.push_back({asked_->test, asked_->name, answer->expected, answer->text, answer->correct});
    quiz_mode_ = asked_->mode;
    asked_.reset();
  } else if (std::holds_alternative<ResultsEvent>(event)) {
    finished_ = true;
  }
}

std::vector<std::string> TestReview::lines() const {
  std::vector<std::string> lines;
  if (answers_.empty()) return lines;
  // In quiz mode 2 the question is the region and the answer its capital.
  auto question_text = [this](const ReviewedAnswer& a) {
    return quiz_mode_ == 2 ? a.region + ": " + a.expected : a.expected;
  };
  std::size_t width = 0;
  for (const ReviewedAnswer& a : answers_) width = std::max(width, question_text(a).size());
  const auto right = std::count_if(answers_.begin(), answers_.end(), [](const ReviewedAnswer& a) { return a.correct; });
  lines.push_back("Test " + std::to_string(test_) + ", " + std::string(heading_words(quiz_mode_)) +
                  (finished_ ? "" : ", not finished") + ": " + std::to_string(right) + " of " +
                  std::to_string(answers_.size()) + " right");
  for (const ReviewedAnswer& a : answers_) {
    std::string line = a.question < 10 ? " " : "";
    line += std::to_string(a.question) + ". ";
    std::string question = question_text(a);
    question.resize(width + 2, ' ');
    line += question;
    line += a.correct ? "right" : a.typed.empty() ? "wrong, typed nothing" : "wrong, typed \"" + a.typed + "\"";
    lines.push_back(line);
  }
  return lines;
}

namespace {

std::string text_of(const TestReview& review) {
  std::string text;
  for (const std::string& line : review.lines()) text += line + "\n";
  return text;
}

}  // namespace

bool RunReview::open(const std::string& path, std::string& error) {
  if (file_.open(path, Placement::Temporary)) return true;
  error = file_.error();
  return false;
}

void RunReview::event(const GameEvent& event) {
  const auto* question = std::get_if<QuestionEvent>(&event);
  if (question && question->test == 1 && !test_.answers().empty()) {
    earlier_ += (earlier_.empty() ? "" : "\n") + text_of(test_);
  }
  test_.see(event);
}

std::string RunReview::text() const {
  const std::string last = text_of(test_);
  return earlier_.empty() || last.empty() ? earlier_ + last : earlier_ + "\n" + last;
}

void RunReview::finish(GameOutcome& outcome, std::uint64_t) {
  if (file_.is_open() && file_.write(text())) file_.commit();
  note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
