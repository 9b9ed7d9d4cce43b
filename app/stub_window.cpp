// SPDX-License-Identifier: MIT
// Picked by the build when the window back-end is not built.
#include <iostream>

#include "platform/options.h"

namespace kalvorinth {

bool window_available(std::string& why) {
  why = "this build has no window";
  return false;
}

int run_window(const Options&) {
  std::cerr << "kalvorinth: this build has no window; install libsdl2-dev and build again, or use --terminal\n";
  return 1;
}

}  // namespace kalvorinth
