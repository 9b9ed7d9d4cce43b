// SPDX-License-Identifier: MIT
#pragma once
// The description of each question (--describe), beside the picture: the output of a run
// that hears each question and gives its words (quiz/map_facts.h) to the surface, which
// says them its own way (the terminal on a row beside the picture, the window in its
// title), and to the review. The words stand from the question until the next one, or the
// results.

#include <functional>
#include <string>

#include "platform/kit/run_output.h"
#include "quiz/map_facts.h"
#include "quiz/region_table.h"

namespace kalvorinth {

class QuestionDescriber final : public RunOutput {
 public:
  QuestionDescriber();

  void event(const GameEvent& event) override;
  void finish(GameOutcome&, std::uint64_t) override {}

  // The description of the question being asked; empty between questions.
  const std::string& current() const { return current_; }
  // Called with each new description (empty once it no longer stands).
  std::function<void(const std::string&)> shown;

 private:
  RegionTable regions_;
  MapFacts facts_;
  std::string current_;
};

}  // namespace kalvorinth
