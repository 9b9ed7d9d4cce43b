// SPDX-License-Identifier: MIT
#include "platform/audio/sdl_library.h"

#include "platform/audio/sdl_functions.h"

#ifdef KALVORINTH_SDL_FILE

#include "platform/kit/late_library.h"

namespace {

enum : std::size_t { KALVORINTH_SDL_FUNCTIONS(KALVORINTH_LATE_INDEX) };
constexpr const char* names[] = {KALVORINTH_SDL_FUNCTIONS(KALVORINTH_LATE_NAME)};

kalvorinth::LateLibrary& late_library() {
  static kalvorinth::LateLibrary library(KALVORINTH_SDL_FILE, names);
  return library;
}

}  // namespace

KALVORINTH_SDL_FUNCTIONS(KALVORINTH_LATE_FORWARD)

namespace kalvorinth::sdl {

bool sdl_ready(std::string& error) { return late_library().open(error); }

}  // namespace kalvorinth::sdl

#else

namespace kalvorinth::sdl {

bool sdl_ready(std::string&) { return true; }

}  // namespace kalvorinth::sdl

#endif
