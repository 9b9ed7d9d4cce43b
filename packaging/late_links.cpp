// SPDX-License-Identifier: MIT
// Not installed, never run: a program linked as usual with the libraries that the game
// opens only when a surface needs them (platform/kit/late_library.h), naming each
// function the game takes from them, so that dpkg-shlibdeps reads the package's
// dependencies on them off it as it would off the game linked with them
// (packaging/late_depends.cmake.in).

#ifdef KALVORINTH_LATE_SDL
#include "platform/audio/sdl_functions.h"
#endif

#define KALVORINTH_ADDRESS(result, name, parameters, arguments) reinterpret_cast<const void*>(&name),

int main(int argc, char**) {
  static const void* const functions[] = {
#ifdef KALVORINTH_LATE_SDL
      KALVORINTH_SDL_FUNCTIONS(KALVORINTH_ADDRESS)
#endif
#ifdef KALVORINTH_XLIB_FUNCTIONS
      KALVORINTH_XLIB_FUNCTIONS(KALVORINTH_ADDRESS)
#endif
      nullptr,
  };
  // Each function is named in the program, whichever one this looks at.
  return functions[static_cast<unsigned>(argc) % (sizeof functions / sizeof functions[0])] == nullptr ? 1 : 0;
}
