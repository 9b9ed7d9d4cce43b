// SPDX-License-Identifier: MIT
#pragma once
// What the window needs from the system beyond SDL: one file for each kind of system
// (system_posix.cpp, system_windows.cpp), picked by the build.

#include <functional>

namespace kalvorinth::sdl {

// Whether standard output is a terminal (where the last screen's words are worth writing).
bool output_is_terminal();

// Runs `work` with standard error sent nowhere: the sound libraries that SDL loads write
// their own complaints there when no device opens. Where they write nothing, it just runs.
void without_stderr(const std::function<void()>& work);

}  // namespace kalvorinth::sdl
