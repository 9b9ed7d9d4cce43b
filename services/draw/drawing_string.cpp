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

// Reads the commands from left to right and hands each motion command to `move` as soon
// as it is read; a fault raises its error there, after the moves before it.
template <typename Move>
void read_moves(std::string_view commands, Move&& move) {
  DrawingStringReader reader(commands);
  DrawingMove next;
  while (!reader.at_end()) {
    const char command = reader.take();
    long dx = 0, dy = 0;
    switch (command) {
      case 'B': next.move_only = true; continue;
      case 'N': next.return_after = true; continue;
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
      next.kind = first == '+' || first == '-' ? DrawingMove::Kind::Step : DrawingMove::Kind::Absolute;
      dx = reader.number();
      if (reader.take() != ',') raise(ErrorKind::IllegalFunctionCall);
      dy = reader.number();
    } else {
      const long n = reader.count();
      dx *= n;
      dy *= n;
    }
    next.x = static_cast<std::int32_t>(dx);
    next.y = static_cast<std::int32_t>(dy);
    move(next);
    next = DrawingMove{};
  }
}

// One motion command: the line from the pen to the target unless it only moves, then the
// pen to the target unless it returns.
void run_move(Screen& screen, const DrawingMove& move) {
  const Point pen = screen.last_point();
  const Point target = move.kind == DrawingMove::Kind::Absolute
                           ? checked_point(move.x, move.y)
                           : checked_point(long{pen.x} + move.x, long{pen.y} + move.y);
  if (!move.move_only) screen.stroke(pen, target);
  if (!move.return_after) screen.set_last_point(target);
}

}  // namespace

void run_drawing_string(Screen& screen, std::string_view commands) {
  screen.require_graphics();
  read_moves(commands, [&](const DrawingMove& move) { run_move(screen, move); });
}

DrawingMoves read_drawing_string(std::string_view commands) {
  DrawingMoves moves;
  try {
    read_moves(commands, [&](const DrawingMove& move) { moves.push_back(move); });
  } catch (const ServiceError& error) {
    DrawingMove fault;
    fault.kind = DrawingMove::Kind::Fault;
    fault.fault = error.kind();
    moves.push_back(fault);
  }
  return moves;
}

void run_drawing_moves(Screen& screen, const DrawingMoves& moves) {
  screen.require_graphics();
  for (const DrawingMove& move : moves) {
    if (move.kind == DrawingMove::Kind::Fault) raise(move.fault);
    run_move(screen, move);
  }
}

}  // namespace kalvorinth
