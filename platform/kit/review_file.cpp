// SPDX-License-Identifier: MIT
// The review of a run, apart from the review of a test (review.cpp), which the page takes
// without the program's files and messages.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit/describer.h"
#include "platform/kit/report.h"
#include "platform/kit/review.h"

namespace kalvorinth {

namespace {

// A question's description (--describe) under its line, folded at blanks.
void add_description(std::string_view description, std::string& text) {
  constexpr std::size_t indent = 4;
  constexpr std::size_t widest = 76;
  while (!description.empty()) {
    std::size_t cut = description.size();
    if (indent + cut > widest) {
      cut = description.rfind(' ', widest - indent);
      if (cut == std::string_view::npos || cut == 0) cut = std::min(description.size(), widest - indent);
    }
    text.append(indent, ' ');
    text += description.substr(0, cut);
    text += '\n';
    description.remove_prefix(cut);
    while (!description.empty() && description.front() == ' ') description.remove_prefix(1);
  }
}

std::string text_of(const TestReview& review) {
  std::string text;
  const std::vector<std::string> lines = review.lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    text += '\n';
    // The heading, then one line an answer.
    if (i > 0) add_description(review.answers()[i - 1].description, text);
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
