// SPDX-License-Identifier: MIT
#pragma once
// SDL for the window and the speaker: opened when a surface first needs it where the build
// opens it late (sdl_functions.h, platform/kit/late_library.h), linked as usual elsewhere.

#include <string>

namespace kalvorinth::sdl {

// Whether SDL can be called: opened now if it was not; false, with why in `error`, where
// it cannot be.
bool sdl_ready(std::string& error);

}  // namespace kalvorinth::sdl
