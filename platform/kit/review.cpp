// SPDX-License-Identifier: MIT
#include "platform/kit/review.h"

#include <algorithm>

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

}  // namespace kalvorinth
