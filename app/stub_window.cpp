// SPDX-License-Identifier: MIT
// Picked by the build when the window back-end is not built.
#include "platform/kit/report.h"
#include "platform/options.h"

namespace kalvorinth {

bool window_available(std::string& why) {
  why = "this build has no window";
  return false;
}

int run_window(const Options&) {
  report("this build has no window; install libsdl2-dev and build again, or use --terminal");
  return 1;
}

}  // namespace kalvorinth
