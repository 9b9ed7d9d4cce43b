// SPDX-License-Identifier: MIT
#include "platform/kit/settings.h"

#include <cstdlib>

#include "platform/kit/printable.h"
#include "services/input/input.h"

namespace kalvorinth {

FixedClockSetting fixed_clock_from_environment() {
  FixedClockSetting setting;
  const char* value = std::getenv("KALVORINTH_FIXED_CLOCK");
  if (value == nullptr || value[0] == '\0') return setting;
  setting.start = parse_time_of_day(value);
  if (!setting.start) {
    setting.error =
        "KALVORINTH_FIXED_CLOCK takes a time of day HH:MM:SS or HH:MM:SS.CC, not '" + printable(value, 20) + "'";
  }
  return setting;
}

}  // namespace kalvorinth
