// SPDX-License-Identifier: MIT
#pragma once
// The game's numbers: fields are single-precision values holding whole numbers,
// arithmetic on them runs in extended precision, and results are rounded when stored.

#include <cmath>
#include <cstdint>

namespace kalvorinth {

// The value as a field holds it: rounded to single precision.
constexpr float store(long double value) { return static_cast<float>(value); }

// Nearest integer, a value exactly halfway going to the even neighbour.
// Values beyond the 16-bit range saturate; the game never asks for them.
inline std::int16_t round_to_int(long double x) {
  if (!(x > -32768.5L)) return INT16_MIN;
  if (!(x < 32767.5L)) return INT16_MAX;
  long double whole = std::floor(x);
  long double fraction = x - whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) whole += 1.0L;
  return static_cast<std::int16_t>(whole);
}

// True when x rounds to a value that fits a signed 16-bit coordinate.
inline bool fits_int16(long double x) { return x > -32768.5L && x < 32767.5L; }

// The largest integral value not greater than x.
inline long double floor_value(long double x) { return std::floor(x); }

}  // namespace kalvorinth
