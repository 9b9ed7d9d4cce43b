// SPDX-License-Identifier: MIT
#include "platform/kit/settings.h"

#include <cstdlib>

#include "platform/kit/printable.h"
#include "services/input/input.h"

namespace kalvorinth {

FixedClockSetting fixed_clock_from(std::string_view where, std::optional<std::string_view> value,
                                   std::string (*shown)(std::string_view value)) {
  FixedClockSetting setting;
  if (!value || value->empty()) return setting;
  setting.start = parse_time_of_day(*value);
  if (!setting.start) {
    setting.error = std::string(where) + " takes a time of day HH:MM:SS or HH:MM:SS.CC";
    if (shown) setting.error += ", not '" + shown(*value) + "'";
  }
  return setting;
}

FixedClockSetting fixed_clock_from_environment() {
  const char* value = std::getenv("KALVORINTH_FIXED_CLOCK");
  return fixed_clock_from("KALVORINTH_FIXED_CLOCK", value ? std::optional<std::string_view>(value) : std::nullopt,
                          [](std::string_view text) { return printable(text, 20); });
}

}  // namespace kalvorinth
