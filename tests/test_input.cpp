// SPDX-License-Identifier: MIT
// Keyboard, clock, random numbers and rounding.
#include <gtest/gtest.h>

#include <deque>

#include "services/input/input.h"
#include "services/numbers.h"

namespace kalvorinth {
namespace {

struct FakeKeyboard : KeyboardBuffer {
  std::deque<Key> keys;
  std::optional<Key> take_key() override {
    if (keys.empty()) return std::nullopt;
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
};

struct FixedClock : Clock {
  ClockReading reading;
  ClockReading read_clock() override { return reading; }
};

TEST(Keyboard, PollsInOrderAndNeverBlocks) {
  FakeKeyboard keyboard;
  EXPECT_EQ(poll_key(keyboard), "");
  keyboard.keys = {{27, 0}, {0, 72}, {'a', 0}};
  EXPECT_EQ(poll_key(keyboard), std::string(1, '\x1b'));
  EXPECT_EQ(poll_key(keyboard), std::string("\0\x48", 2));
  EXPECT_EQ(poll_key(keyboard), "a");
  EXPECT_EQ(poll_key(keyboard), "");
}

TEST(Keyboard, UpperCasesAsciiAndCodePage850Pairs) {
  struct Case {
    unsigned char in, out;
  };
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'{', '{'}, {'A', 'A'}, {'1', '1'}, {129, 154}, {154, 154},
                        {152, 'Y'}, {166, 'A'}, {167, 'O'}, {135, 128}, {236, 237}, {200, 200}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(to_upper_code(c.in), c.out) << int(c.in);
  EXPECT_EQ(to_upper(std::string("\0h", 2)), std::string("\0H", 2));  // an extended key keeps its length
  EXPECT_EQ(to_upper("st. paul"), "ST. PAUL");
}

TEST(Clock, TimeTextRoundsTheHundredthsAndCarries) {
  struct Case {
    ClockReading at;
    const char* text;
  };
  const Case cases[] = {
      {{12, 34, 56, 49}, "12:34:56"}, {{12, 34, 56, 50}, "12:34:57"}, {{12, 59, 59, 50}, "13:00:00"},
      {{23, 59, 59, 50}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},     {{9, 5, 7, 0}, "09:05:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_of_day_text(c.at), c.text);
}

TEST(Clock, TimesOfDayAsTextAndAsReadings) {
  EXPECT_EQ(parse_time_of_day("12:00:00.00"), 12 * 3600 * 100);
  EXPECT_EQ(parse_time_of_day("23:59:59.99"), 8639999);
  EXPECT_EQ(parse_time_of_day("00:00:03"), 300);
  for (const char* bad : {"24:00:00.00", "12:60:00", "12:00", "12:00:00.0", "12-00-00", "ab:cd:ef"})
    EXPECT_FALSE(parse_time_of_day(bad)) << bad;
  const ClockReading r = clock_reading(8639999);
  EXPECT_EQ(time_of_day_text(r), "24:00:00");
  EXPECT_EQ(r.hours * 10000 + r.minutes * 100 + r.seconds, 235959);
  EXPECT_EQ(r.hundredths, 99);
}

TEST(Clock, SecondsSinceMidnightInSinglePrecision) {
  FixedClock clock;
  clock.reading = {0, 0, 3, 0};
  EXPECT_EQ(seconds_since_midnight(clock), 3.0f);
  clock.reading = {23, 59, 59, 99};
  EXPECT_EQ(seconds_since_midnight(clock), 86399.9921875f);
}

TEST(Random, ValuesFromTheStartUpStateAndAfterReseeding) {
  RandomGenerator fresh;
  EXPECT_EQ(fresh.next_random(), 0.7055475115776062f);
  EXPECT_EQ(fresh.seed(), 11837123u);

  RandomGenerator seven;
  seven.reseed(7);
  EXPECT_EQ(seven.seed(), 4201472u);
  EXPECT_EQ(seven.next_random(), 0.4503595232963562f);
  EXPECT_EQ(seven.seed(), 7555779u);

  RandomGenerator zero;
  zero.reseed(0);
  EXPECT_EQ(zero.seed(), 0u);
  EXPECT_EQ(zero.next_random(), 0.7641412615776062f);
}

TEST(Random, LowByteDependsOnlyOnTheCountOfDraws) {
  RandomGenerator a, b;
  const unsigned expected[] = {195, 122, 85, 196, 119, 94};
  for (unsigned low : expected) {
    b.reseed(static_cast<double>(low) * 3.5);
    a.next_random();
    b.next_random();
    EXPECT_EQ(a.seed() % 256, low);
    EXPECT_EQ(b.seed() % 256, low);
  }
}

TEST(Rounding, HalvesGoToEven) {
  struct Case {
    long double in;
    int out;
  };
  const Case cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {52.5L, 52}, {-0.5L, 0}, {47.5L, 48},
                        {52.7L, 53}, {0.4999L, 0}, {-1.5L, -2}, {48.2L, 48}};
  for (const Case& c : cases) EXPECT_EQ(round_to_int(c.in), c.out) << static_cast<double>(c.in);
  EXPECT_EQ(floor_value(57.9L), 57);
  EXPECT_EQ(floor_value(-0.5L), -1);
  EXPECT_EQ(floor_value(100), 100);
}

}  // namespace
}  // namespace kalvorinth
