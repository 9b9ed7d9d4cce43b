// SPDX-License-Identifier: MIT
#include "platform/kit/platform_kit.h"

#include <ctime>

namespace kalvorinth {

PlatformKit::PlatformKit(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_start,
                         RealTicks real_ticks)
    : music_(music), tone_(tone), real_ticks_(real_ticks) {
  if (test_start) test_.emplace(*test_start);
}

std::optional<Key> PlatformKit::take_key() {
  const std::optional<Key> key = keys_.take();
  if (key && test_) {
    test_->at_key_taken();
    run_test_ticks();
  }
  return key;
}

ClockReading PlatformKit::read_clock() {
  keys_.clock_read();
  return test_ ? test_->read() : local_time_of_day();
}

bool PlatformKit::at_wait() {
  if (!test_) {
    run_real_ticks();
    return false;
  }
  const bool moved = test_->at_wait(keys_.waiting_for_key());
  if (moved) run_test_ticks();
  return moved;
}

void PlatformKit::run_real_ticks() {
  if (test_ || real_ticks_ != RealTicks::OnClock) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
  ticks_.run_until(ticks_in_microseconds(static_cast<std::uint64_t>(elapsed.count())), music_, tone_);
}

void PlatformKit::pass(long long hundredths) {
  if (!test_) return;
  test_->pass(hundredths);
  run_test_ticks();
}

void PlatformKit::run_test_ticks() {
  if (!test_) return;
  ticks_.run_until(ticks_in_hundredths(static_cast<std::uint64_t>(test_->elapsed())), music_, tone_);
}

ClockReading local_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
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

}  // namespace kalvorinth
