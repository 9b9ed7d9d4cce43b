// SPDX-License-Identifier: MIT
#include "services/input/input.h"

#include <array>
#include <cstring>

#include "services/core_rules.h"

namespace kalvorinth {
namespace {

// Upper-case members of the code-page-850 pairs, indexed by code - 128; 0 where the
// code has no upper-case partner of its own.
constexpr std::array<unsigned char, 128> upper_850 = [] {
  std::array<unsigned char, 128> table{};
  constexpr unsigned char pairs[][2] = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
      {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
      {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157},
      {160, 181}, {161, 214}, {162, 224}, {163, 233}, {164, 165}, {166, 65},  {167, 79},
      {198, 199}, {228, 229}, {231, 232}, {236, 237},
  };
  for (const auto& pair : pairs) table[pair[0] - 128u] = pair[1];
  return table;
}();

}  // namespace

KeyText key_text(Key key) {
  if (key.code != 0) return KeyText(1, static_cast<char>(key.code));
  KeyText text(2, '\0');
  text[1] = static_cast<char>(key.scan);
  return text;
}

KeyText poll_key(KeyboardBuffer& keyboard) {
  const std::optional<Key> key = keyboard.take_key();
  return key ? key_text(*key) : KeyText();
}

unsigned char to_upper_code(unsigned char code) {
  if (code >= 'a' && code <= 'z') return static_cast<unsigned char>(code - 'a' + 'A');
  if (code >= 128 && upper_850[code - 128u] != 0) return upper_850[code - 128u];
  return code;
}

KeyText to_upper(std::string_view text) {
  KeyText result(text);
  for (char& c : result) c = static_cast<char>(to_upper_code(static_cast<unsigned char>(c)));
  return result;
}

ClockReading clock_reading(long long hundredths) {
  ClockReading r;
  r.hundredths = static_cast<int>(hundredths % 100);
  hundredths /= 100;
  r.seconds = static_cast<int>(hundredths % 60);
  hundredths /= 60;
  r.minutes = static_cast<int>(hundredths % 60);
  r.hours = static_cast<int>(hundredths / 60);
  return r;
}

long long hundredths_since_midnight(ClockReading r) {
  return ((r.hours * 60LL + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
}

std::optional<long long> parse_time_of_day(std::string_view text) {
  auto field = [&](std::size_t at, int high) -> int {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
      return -1;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= high ? value : -1;
  };
  if ((text.size() != 8 && text.size() != 11) || text[2] != ':' || text[5] != ':') return std::nullopt;
  if (text.size() == 11 && text[8] != '.') return std::nullopt;
  const int h = field(0, 23), m = field(3, 59), s = field(6, 59), c = text.size() == 11 ? field(9, 99) : 0;
  if (h < 0 || m < 0 || s < 0 || c < 0) return std::nullopt;
  return hundredths_since_midnight({.hours = h, .minutes = m, .seconds = s, .hundredths = c});
}

float seconds_since_midnight(Clock& clock) {
  const ClockReading r = clock.read_clock();
  const long double seconds =
      r.hours * 3600.0L + r.minutes * 60.0L + r.seconds + r.hundredths / 100.0L;
  return static_cast<float>(seconds);
}

std::string time_of_day_text(ClockReading r) {
  int seconds = r.seconds + (r.hundredths >= 50 ? 1 : 0);
  int minutes = r.minutes;
  int hours = r.hours;
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;  // the hours are not wrapped: the last half second of the day reads 24:00:00
  }
  std::string text = "00:00:00";
  const int fields[3] = {hours, minutes, seconds};
  for (int i = 0; i < 3; ++i) {
    text[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + (fields[i] / 10) % 10);
    text[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + fields[i] % 10);
  }
  return text;
}

std::string time_of_day_text(Clock& clock) { return time_of_day_text(clock.read_clock()); }

void RandomGenerator::reseed(double x) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  seed_ = (seed_ % 256) + 256 * (w2 ^ w3);
}

float RandomGenerator::next_random() {
  seed_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed_) * 16598013u + 12820163u) % (1u << 24));
  return static_cast<float>(seed_) / 16777216.0f;
}

}  // namespace kalvorinth
