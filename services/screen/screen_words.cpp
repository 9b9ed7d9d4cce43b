// SPDX-License-Identifier: MIT
#include "services/screen/screen_words.h"

#include <algorithm>

#include "services/core_rules.h"

namespace kalvorinth {

void ScreenWords::label(const ScreenArea& area, LabelKind kind, std::string_view text) {
  const auto end = labels_.begin() + static_cast<std::ptrdiff_t>(count_);
  auto at = std::find_if(labels_.begin(), end, [&](const ScreenLabel& l) { return l.area == area; });
  if (at == end) {
    if (count_ == capacity) return;
    ++count_;
  }
  *at = {area, kind, text};
  ++changes_;
}

void ScreenWords::erase(ScreenArea area) {
  const auto end = labels_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto kept = std::remove_if(labels_.begin(), end, [&](const ScreenLabel& l) { return l.area.overlaps(area); });
  if (kept == end) return;
  count_ = static_cast<std::size_t>(kept - labels_.begin());
  ++changes_;
}

void ScreenWords::clear() {
  if (count_ == 0) return;
  count_ = 0;
  ++changes_;
}

void ScreenWords::scroll_up(int pixels) {
  if (count_ == 0) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    ScreenLabel label = labels_[i];
    label.area.top -= pixels;
    label.area.bottom -= pixels;
    if (label.area.top >= 0) labels_[kept++] = label;
  }
  count_ = kept;
  ++changes_;
}

void ScreenWords::set_prompt(Prompt prompt) {
  if (prompt == prompt_) return;
  prompt_ = prompt;
  ++changes_;
}

}  // namespace kalvorinth
