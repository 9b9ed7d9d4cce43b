// SPDX-License-Identifier: MIT
#include "platform/kit/review.h"

#include <algorithm>

#include "quiz/map_screen.h"

namespace kalvorinth {

void TestReview::see(const GameEvent& event, std::string_view description) {
  if (const auto* question = std::get_if<QuestionEvent>(&event)) {
    if (question->test == 1) {
      const int next = test_ + 1;
      *this = TestReview{};
      test_ = next;
    }
    asked_ = *question;
  } else if (const auto* answer = std::get_if<AnswerEvent>(&event)) {
    if (!asked_) return;
    answers_.push_back(
        {asked_->test, asked_->name, answer->expected, answer->text, answer->correct, std::string(description)});
    quiz_mode_ = asked_->mode;
    asked_.reset();
  } else if (std::holds_alternative<ResultsEvent>(event)) {
    finished_ = true;
  }
}

std::vector<std::string> TestReview::lines() const {
  std::vector<std::string> lines;
  if (answers_.empty()) return lines;
  // In quiz mode 2 the question is the region and the answer its capital. Each line is
  // written by appending to it: the page's module keeps no temporary strings for it.
  const auto question_size = [this](const ReviewedAnswer& a) {
    return (quiz_mode_ == 2 ? a.region.size() + 2 : 0) + a.expected.size();
  };
  std::size_t width = 0;
  int right = 0;
  for (const ReviewedAnswer& a : answers_) {
    width = std::max(width, question_size(a));
    right += a.correct ? 1 : 0;
  }
  std::string& heading = lines.emplace_back("Test ");
  heading += std::to_string(test_);
  heading += ", ";
  heading += heading_words(quiz_mode_);
  if (!finished_) heading += ", not finished";
  heading += ": ";
  heading += std::to_string(right);
  heading += " of ";
  heading += std::to_string(answers_.size());
  heading += " right";
  for (const ReviewedAnswer& a : answers_) {
    std::string& line = lines.emplace_back(a.question < 10 ? " " : "");
    line += std::to_string(a.question);
    line += ". ";
    if (quiz_mode_ == 2) {
      line += a.region;
      line += ": ";
    }
    line += a.expected;
    line.append(width + 2 - question_size(a), ' ');
    if (a.correct) {
      line += "right";
    } else if (a.typed.empty()) {
      line += "wrong, typed nothing";
    } else {
      line += "wrong, typed \"";
      line += a.typed;
      line += '"';
    }
  }
  return lines;
}

}  // namespace kalvorinth
