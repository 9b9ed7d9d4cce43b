// SPDX-License-Identifier: MIT
#pragma once
// Keyboard, clock and random numbers: the small services through which the game reads
// the platform. The keyboard buffer and the clock are interfaces that a back-end fills.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvorinth {

// A key as the platform's buffer holds it: a character code from 1 to 255, or code 0
// and the scan code of a key without a character.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend constexpr bool operator==(Key, Key) = default;
};

// Key text: empty, one character, or code 0 followed by a scan code.
using KeyText = std::string;

class KeyboardBuffer {
 public:
  virtual ~KeyboardBuffer() = default;
  // Takes the oldest key typed, or nothing when none waits. Never blocks.
  virtual std::optional<Key> take_key() = 0;
};

struct ClockReading {
  int hours = 0;  // 0 to 23
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The time of day. Never blocks.
  virtual ClockReading read_clock() = 0;
};

KeyText key_text(Key key);
KeyText poll_key(KeyboardBuffer& keyboard);
KeyText to_upper(std::string_view text);
// The code-page-850 upper-case form of one character code.
unsigned char to_upper_code(unsigned char code);

// The reading of a clock that shows this many hundredths of a second since midnight, and
// back.
ClockReading clock_reading(long long hundredths);
long long hundredths_since_midnight(ClockReading reading);
// "HH:MM:SS" or "HH:MM:SS.CC" as hundredths since midnight; nothing if it is not one.
std::optional<long long> parse_time_of_day(std::string_view text);

float seconds_since_midnight(Clock& clock);
std::string time_of_day_text(Clock& clock);
std::string time_of_day_text(ClockReading reading);

class RandomGenerator {
 public:
  static constexpr std::uint32_t initial_seed = 327680;

  void reseed(double x);
  float next_random();
  std::uint32_t seed() const { return seed_; }

 private:
  std::uint32_t seed_ = initial_seed;
};

}  // namespace kalvorinth
