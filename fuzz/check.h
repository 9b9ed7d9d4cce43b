// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share: a check that stops the run with a message, so that
// libFuzzer records the input as a finding.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kalvorinth::fuzz {

[[noreturn]] inline void finding(std::string_view what) {
  std::fprintf(stderr, "finding: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void require(bool holds, std::string_view what) {
  if (!holds) finding(what);
}

// The input split at its first '|', which is removed; whole is everything else.
struct SplitText {
  std::string_view before;
  std::string_view after;
  std::string whole;
  bool split = false;
};

inline SplitText split_at_bar(std::string_view text) {
  SplitText s;
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) {
    s.whole = std::string(text);
    return s;
  }
  s.before = text.substr(0, bar);
  s.after = text.substr(bar + 1);
  s.whole = std::string(s.before) + std::string(s.after);
  s.split = true;
  return s;
}

// Letters of either case swapped for the other; every other byte kept.
inline std::string swap_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A blank or a tab between every two characters.
inline std::string spread_blanks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) out += (i % 2) ? ' ' : '\t';
    out += text[i];
  }
  return out;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kalvorinth::fuzz
