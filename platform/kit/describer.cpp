// SPDX-License-Identifier: MIT
#include "platform/kit/describer.h"

namespace kalvorinth {
namespace {

RegionTable loaded_regions() {
  RegionTable regions;
  load_region_table(regions);
  return regions;
}

}  // namespace

QuestionDescriber::QuestionDescriber() : regions_(loaded_regions()), facts_(regions_) {}

void QuestionDescriber::event(const GameEvent& event) {
  std::string now = current_;
  if (const auto* question = std::get_if<QuestionEvent>(&event)) {
    now = describe_region(facts_, regions_, question->region, question->mode);
  } else if (std::holds_alternative<ResultsEvent>(event)) {
    now.clear();
  }
  if (now == current_) return;
  current_ = std::move(now);
  if (shown) shown(current_);
}

}  // namespace kalvorinth
