// SPDX-License-Identifier: MIT
#include "services/draw/drawing_string.h"

#include <cstdint>

#include "services/command_text.h"
#include "services/error.h"
#include "services/screen/screen.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

constexpr int max_digits = 4;

class DrawingStringReader : public CommandText {
 public:
  using CommandText::CommandText;

  // The count after a motion letter: 1 when none is given.
  long count() {
    if (take_if(';')) return 1;
    const char c = peek();
    if (c != '+' && c != '-' && !is_digit(c)) return 1;
    return number();
  }

  // A signed number: "+" is skipped, each "-" negates, then one to four digits (a fifth
  // only as the last character of the text); a ";" right after the digits is consumed.
  long number() {
    const bool negative = take_signs();
    if (!is_digit(peek())) raise(ErrorKind::IllegalFunctionCall);
    long value = 0;
    int digits = 0;
    while (is_digit(peek())) {
      ++digits;
      if (digits > max_digits && !(digits == max_digits + 1 && next_is_last()))
        raise(ErrorKind::IllegalFunctionCall);
      value = value * 10 + (take() - '0');
    }
    take_if(';');
    return negative ? -value : value;
  }
};

Point checked_point(long x, long y) {
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) raise(ErrorKind::Overflow);
  return {static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace

void run_drawing_string(Screen& screen, std::string_view commands) {
  screen.require_graphics();
  DrawingStringReader reader(commands);
  bool move_only = false;
  bool return_after = false;
  while (!reader.at_end()) {
    const char command = reader.take();
    long dx = 0, dy = 0;
    const Point pen = screen.last_point();
    Point target = pen;
    switch (command) {
      case 'B': move_only = true; continue;
      case 'N': return_after = true; continue;
      case 'U': dy = -1; break;
      case 'D': dy = 1; break;
      case 'L': dx = -1; break;
      case 'R': dx = 1; break;
      case 'E': dx = 1; dy = -1; break;
      case 'F': dx = 1; dy = 1; break;
      case 'G': dx = -1; dy = 1; break;
      case 'H': dx = -1; dy = -1; break;
      case 'M': break;
      default: raise(ErrorKind::IllegalFunctionCall);
    }
    if (command == 'M') {
      if (reader.at_end()) raise(ErrorKind::IllegalFunctionCall);
      const char first = reader.peek();
      const bool relative = first == '+' || first == '-';
      const long x = reader.number();
      if (reader.take() != ',') raise(ErrorKind::IllegalFunctionCall);
      const long y = reader.number();
      target = relative ? checked_point(pen.x + x, pen.y + y) : checked_point(x, y);
    } else {
      const long n = reader.count();
      target = checked_point(pen.x + dx * n, pen.y + dy * n);
    }
    if (!move_only) screen.stroke(pen, target);
    if (!return_after) screen.set_last_point(target);
    move_only = false;
    return_after = false;
  }
}

}  // namespace kalvorinth
