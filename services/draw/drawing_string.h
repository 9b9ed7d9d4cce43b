// SPDX-License-Identifier: MIT
#pragma once
// Drawing strings: a command language that moves the screen's pen (its last point
// referenced) and draws straight lines as it goes.

#include <string_view>

namespace kalvorinth {

class Screen;

// Interprets the string from left to right on the graphics screen. A bad string stops
// with "Illegal function call" (a pen beyond 16 bits with "Overflow"); lines drawn by
// the commands before the fault stay on the screen.
void run_drawing_string(Screen& screen, std::string_view commands);

}  // namespace kalvorinth
