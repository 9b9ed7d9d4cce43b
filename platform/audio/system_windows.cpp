// SPDX-License-Identifier: MIT
// Windows. Its sound drivers write nothing to standard error.
#include <io.h>

#include "platform/audio/system.h"

namespace kalvorinth::sdl {

// File number 1, which the program's start points at its parent's console when it has one
// (app/start_windows.cpp): the C runtime's stdout of a windowed program may stay closed.
bool output_is_terminal() { return ::_isatty(1) != 0; }

void without_stderr(const std::function<void()>& work) { work(); }

}  // namespace kalvorinth::sdl
