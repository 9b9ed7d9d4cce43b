// SPDX-License-Identifier: MIT
#pragma once
// Drawing strings: a command language that moves the screen's pen (its last point
// referenced) and draws straight lines as it goes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/error.h"

namespace kalvorinth {

class Screen;

// One motion command of a drawing string, as read: a step from the pen or an absolute
// target, with its prefixes. A string with a fault ends in a move of kind Fault that
// raises its error when it is run.
struct DrawingMove {
  enum class Kind : std::uint8_t { Step, Absolute, Fault };
  Kind kind = Kind::Step;
  bool move_only = false;     // "B": moves without drawing
  bool return_after = false;  // "N": draws, and the pen stays where it was
  ErrorKind fault = ErrorKind::IllegalFunctionCall;
  std::int32_t x = 0;  // the step, or the target of an absolute move
  std::int32_t y = 0;
};

// A drawing string read once into its moves, to be run many times.
using DrawingMoves = std::vector<DrawingMove>;

// Interprets the string from left to right on the graphics screen. A bad string stops
// with "Illegal function call" (a pen beyond 16 bits with "Overflow"); lines drawn by
// the commands before the fault stay on the screen.
void run_drawing_string(Screen& screen, std::string_view commands);

// Reads a drawing string into its moves; a fault in it becomes the last move. Running the
// moves does exactly what running the string does, fault included.
DrawingMoves read_drawing_string(std::string_view commands);
void run_drawing_moves(Screen& screen, const DrawingMoves& moves);

}  // namespace kalvorinth
