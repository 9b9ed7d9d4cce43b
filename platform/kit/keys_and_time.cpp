// SPDX-License-Identifier: MIT
#include "platform/kit/keys_and_time.h"

#include <cstdio>
#include <ctime>

#include "platform/kit/recorder.h"

namespace kalvorinth {

KeysAndTime::KeysAndTime(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_start,
                         RealTicks real_ticks)
    : music_(music), tone_(tone), real_ticks_(real_ticks) {
  if (test_start) test_.emplace(*test_start);
}

std::optional<Key> KeysAndTime::take_key() {
  const std::optional<Key> key = keys_.take();
  if (key && test_ && key_time_ == KeyTime::Counted) {
    test_->at_key_taken();
    run_test_ticks();
  }
  if (key && recorder_) recorder_->key_taken(*key, tick_time_ms());
  return key;
}

ClockReading KeysAndTime::read_clock() {
  keys_.clock_read();
  const ClockReading reading = test_ ? test_->read() : local_time_of_day();
  if (recorder_) recorder_->clock_read(reading);
  return reading;
}

bool KeysAndTime::wait_begins() {
  if (recorder_) recorder_->at_wait();
  if (!test_) {
    run_real_ticks();
    return false;
  }
  // Free keys: a wait for a key lets no time pass of itself.
  if (key_time_ == KeyTime::Free && keys_.waiting_for_key()) return false;
  const bool moved = test_->at_wait(keys_.waiting_for_key());
  if (moved) run_test_ticks();
  return moved;
}

void KeysAndTime::run_real_ticks() {
  if (test_ || real_ticks_ != RealTicks::OnClock) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
  ticks_.run_until(ticks_in_microseconds(static_cast<std::uint64_t>(elapsed.count())), music_, tone_);
}

void KeysAndTime::pass(long long hundredths) {
  if (!test_) return;
  test_->pass(hundredths);
  run_test_ticks();
}

void KeysAndTime::run_ticks_to(std::uint64_t tick) {
  if (test_) ticks_.run_until(tick, music_, tone_);
}

std::uint64_t KeysAndTime::tick_time_ms() const {
  if (test_) return static_cast<std::uint64_t>(test_->elapsed()) * 10;
  std::uint64_t ticks = ticks_.done();
  if (real_ticks_ == RealTicks::ByDevice) {
    if (device_ticks_) {
      ticks = device_ticks_();
    } else {
      const auto elapsed = std::chrono::steady_clock::now() - start_;
      ticks = ticks_in_microseconds(
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
    }
  }
  // A tick lasts longer than a thousandth, so the first thousandth at or after its start
  // lies within it.
  constexpr std::uint64_t per = std::uint64_t{tick_divisor} * 1000;
  return (ticks * per + tick_clock_hz - 1) / tick_clock_hz;
}

void KeysAndTime::run_test_ticks() {
  if (!test_) return;
  ticks_.run_until(ticks_in_hundredths(static_cast<std::uint64_t>(test_->elapsed())), music_, tone_);
}

namespace {

// The local calendar time of a moment of the system clock.
std::tm local_time(std::time_t seconds) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

}  // namespace

ClockReading local_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::tm local = local_time(seconds);
  const auto into_second = std::chrono::duration_cast<std::chrono::milliseconds>(
      now - std::chrono::system_clock::from_time_t(seconds));
  ClockReading r;
  r.hours = local.tm_hour;
  r.minutes = local.tm_min;
  r.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as the one before it
  const auto hundredths = into_second.count() / 10;
  r.hundredths = hundredths < 0 || hundredths > 99 ? 0 : static_cast<int>(hundredths);
  return r;
}

std::string local_date_and_time() {
  const std::tm local = local_time(std::time(nullptr));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace kalvorinth
