// SPDX-License-Identifier: MIT
#include "services/screen/screen_words.h"

#include <algorithm>

#include "services/core_rules.h"

namespace kalvorinth {

void ScreenWords::put(ScreenLabel label) {
  const auto same = std::find_if(labels_.begin(), labels_.end(),
                                 [&](const ScreenLabel& l) { return l.area == label.area; });
  if (same != labels_.end()) {
    *same = std::move(label);
  } else {
    labels_.push_back(std::move(label));
  }
  ++changes_;
}

void ScreenWords::erase(ScreenArea area) {
  const auto gone = std::remove_if(labels_.begin(), labels_.end(),
                                   [&](const ScreenLabel& l) { return l.area.overlaps(area); });
  if (gone == labels_.end()) return;
  labels_.erase(gone, labels_.end());
  ++changes_;
}

void ScreenWords::clear() {
  if (labels_.empty()) return;
  labels_.clear();
  ++changes_;
}

void ScreenWords::scroll_up(int pixels) {
  if (labels_.empty()) return;
  for (ScreenLabel& l : labels_) {
    l.area.top -= pixels;
    l.area.bottom -= pixels;
  }
  std::erase_if(labels_, [](const ScreenLabel& l) { return l.area.top < 0; });
  ++changes_;
}

void ScreenWords::set_prompt(Prompt prompt) {
  if (prompt == prompt_) return;
  prompt_ = prompt;
  ++changes_;
}

}  // namespace kalvorinth
