// SPDX-License-Identifier: MIT
// Picked by the build when the terminal back-end is not built.
#include <iostream>

#include "platform/options.h"

namespace kalvorinth {

bool terminal_available() { return false; }

int run_terminal(const Options&) {
  std::cerr << "kalvorinth: this build cannot play in a terminal (the terminal player is not built on this system); "
               "play in the window\n";
  return 1;
}

}  // namespace kalvorinth
