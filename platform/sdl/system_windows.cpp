// SPDX-License-Identifier: MIT
// Windows. Its sound drivers write nothing to standard error.
#include <io.h>

#include <cstdio>

#include "platform/sdl/system.h"

namespace kalvorinth::sdl {

bool output_is_terminal() { return ::_isatty(::_fileno(stdout)) != 0; }

void without_stderr(const std::function<void()>& work) { work(); }

}  // namespace kalvorinth::sdl
