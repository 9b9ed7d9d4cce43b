// SPDX-License-Identifier: MIT
#include "platform/kit/settings.h"

#include <cstdlib>

#include "services/input/input.h"

namespace kalvorinth {

FixedClockSetting fixed_clock_from_environment() {
  FixedClockSetting setting;
  const char* value = std::getenv("KALVORINTH_FIXED_CLOCK");
  if (value == nullptr || value[0] == '\0') return setting;
  setting.start = parse_time_of_day(value);
  if (!setting.start) {
    std::string shown(value);
    if (shown.size() > 20) shown = shown.substr(0, 20) + "...";
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    setting.error = "KALVORINTH_FIXED_CLOCK takes a time of day HH:MM:SS or HH:MM:SS.CC, not '" + shown + "'";
  }
  return setting;
}

}  // namespace kalvorinth
