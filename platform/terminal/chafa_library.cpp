// SPDX-License-Identifier: MIT
#include "platform/terminal/chafa_library.h"

#include <string>

#include "platform/terminal/chafa_functions.h"

#ifdef KALVORINTH_CHAFA_FILE

#include "platform/kit/late_library.h"

namespace {

enum : std::size_t { KALVORINTH_CHAFA_FUNCTIONS(KALVORINTH_LATE_INDEX) };
constexpr const char* names[] = {KALVORINTH_CHAFA_FUNCTIONS(KALVORINTH_LATE_NAME)};

kalvorinth::LateLibrary& late_library() {
  static kalvorinth::LateLibrary library(KALVORINTH_CHAFA_FILE, names);
  return library;
}

}  // namespace

KALVORINTH_CHAFA_FUNCTIONS(KALVORINTH_LATE_FORWARD)

namespace kalvorinth {

bool chafa_ready() {
  std::string error;
  return late_library().open(error);
}

}  // namespace kalvorinth

#else

namespace kalvorinth {

bool chafa_ready() { return true; }

}  // namespace kalvorinth

#endif
