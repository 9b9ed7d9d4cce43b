// SPDX-License-Identifier: MIT
#pragma once
// Settings the program reads from its environment, once, at start-up.

#include <optional>
#include <string>
#include <string_view>

namespace kalvorinth {

// KALVORINTH_FIXED_CLOCK=HH:MM:SS.CC (or HH:MM:SS), a testing aid: the test clock starts
// there instead of the local time of day running. Unset or empty: nothing.
struct FixedClockSetting {
  std::optional<long long> start;  // hundredths since midnight
  std::string error;               // a one-line message when the value is not a time of day
};
FixedClockSetting fixed_clock_from_environment();
// The same setting from elsewhere (the web page's ?clock=): value, if any, read as a time
// of day, and the error naming where it came from; with shown, the error quotes the value
// as it makes it (printable() for a terminal).
FixedClockSetting fixed_clock_from(std::string_view where, std::optional<std::string_view> value,
                                   std::string (*shown)(std::string_view value) = nullptr);

}  // namespace kalvorinth
