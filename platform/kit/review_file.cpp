// SPDX-License-Identifier: MIT
// The review of a run, apart from the review of a test (review.cpp), which the page takes
// without the program's files and messages.
#include <utility>

#include "platform/kit/describer.h"
#include "platform/kit/report.h"
#include "platform/kit/review.h"

namespace kalvorinth {

namespace {

std::string text_of(const TestReview& review) {
  std::string text;
  for (const std::string& line : review.lines()) {
    text += line;
    text += '\n';
  }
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
    if (!earlier_.empty()) earlier_ += '\n';
    earlier_ += text_of(test_);
  }
  test_.see(event, describer_ ? std::string_view(describer_->current()) : std::string_view());
}

std::string RunReview::text() const {
  std::string text = earlier_;
  const std::string last = text_of(test_);
  if (!text.empty() && !last.empty()) text += '\n';
  return text += last;
}

void RunReview::finish(GameOutcome& outcome, std::uint64_t) {
  if (file_.is_open() && file_.write(text()) && file_.complete()) {
    pending_.add(std::move(file_));
    return;
  }
  note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
