// SPDX-License-Identifier: MIT
// Picked by the build when the terminal back-end is not built.
#include "platform/kit/report.h"
#include "platform/options.h"

namespace kalvorinth {

bool terminal_available() { return false; }

int run_terminal(const Options&) {
  report("this build cannot play in a terminal (the terminal player is not built on this system); play in the window");
  return 1;
}

}  // namespace kalvorinth
