// SPDX-License-Identifier: MIT
#pragma once
// A whole number written in decimal digits alone (no sign, no blanks), as the program's
// flags and the replay scripts' key names take them.

#include <optional>
#include <string_view>

namespace kalvorinth {

// The number, when the text is one to six digits and the number lies from low to high.
constexpr std::optional<int> whole_number(std::string_view digits, int low, int high) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace kalvorinth
