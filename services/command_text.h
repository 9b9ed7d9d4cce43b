// SPDX-License-Identifier: MIT
#pragma once
// The text rules that drawing strings and music strings share: single-byte characters,
// command letters in either case, blanks and tabs skipped wherever they stand.

#include <cstddef>
#include <string_view>

namespace kalvorinth {

class CommandText {
 public:
  explicit CommandText(std::string_view text) : text_(text) {}

  bool at_end() {
    skip_blanks();
    return at_ >= text_.size();
  }
  // The next character, a letter upper-cased; '\0' at the end.
  char peek() {
    skip_blanks();
    return at_ < text_.size() ? upper(text_[at_]) : '\0';
  }
  char take() {
    const char c = peek();
    if (at_ < text_.size()) ++at_;
    return c;
  }
  bool take_if(char wanted) {
    if (at_end() || peek() != wanted) return false;
    ++at_;
    return true;
  }
  // Whether the next character is the last one of the text.
  bool next_is_last() {
    skip_blanks();
    return at_ + 1 == text_.size();
  }
  // The signs before a number: each "+" is skipped and each "-" negates. Whether the
  // number that follows them is negative.
  bool take_signs() {
    bool negative = false;
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
      if (c == '-') negative = !negative;
      take();
    }
    return negative;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace kalvorinth
