// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace kalvorinth {
namespace {

constexpr long long hundredths_per_day = 24LL * 3600 * 100;
// A wait for a key wakes for the key itself, a signal or a resize; the timeout only
// bounds how long a missed wake-up could last.
constexpr int key_wait_ms = 500;
// Other waits (the pauses, a full note queue) look at the clock this often.
constexpr int clock_wait_ms = 10;

}  // namespace

TerminalPlatform::TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                                   std::optional<long long> fixed_clock)
    : screen_(screen), music_(music), tty_(tty), painter_(painter), fixed_clock_(fixed_clock) {
  painter_.reset(tty_.size());
}

std::optional<Key> TerminalPlatform::take_key() {
  if (buffer_.empty()) {
    if (!waiting_for_key_) key_wait_counted_ = false;
    waiting_for_key_ = true;
    return std::nullopt;
  }
  waiting_for_key_ = false;
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

ClockReading TerminalPlatform::read_clock() {
  // The game reads the clock after a key and in its pauses: it is not waiting for a key.
  waiting_for_key_ = false;
  ClockReading r;
  if (fixed_clock_) {
    return clock_reading((*fixed_clock_ + fixed_elapsed_) % hundredths_per_day);
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  r.hours = local.tm_hour;
  r.minutes = local.tm_min;
  r.seconds = std::min(local.tm_sec, 59);  // a leap second reads as the one before it
  r.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return r;
}

void TerminalPlatform::check_stop() {
  if (parser_.interrupted()) throw StopRun{128 + SIGINT, "interrupt"};
  if (const int signal = tty_.stop_signal()) throw StopRun{128 + signal, "signal"};
  if (tty_.gone()) throw StopRun{128 + SIGHUP, "hangup"};
}

void TerminalPlatform::present() {
  if (tty_.take_resize()) {
    painter_.reset(tty_.size());
    repaint_ = true;
  }
  if (!repaint_ && screen_.version() == presented_version_) return;
  frame_.clear();
  painter_.paint(screen_, frame_);
  presented_version_ = screen_.version();
  repaint_ = false;
  if (frame_.empty()) return;
  last_frame_bytes_ = frame_.size();
  tty_.write_all(frame_);
}

// The ticks of the note queue that have fallen due on the real clock since start-up
// (1193180 / 2048 a second, the fractions carried by counting from the start).
void TerminalPlatform::run_real_ticks() {
  const auto elapsed =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start_).count());
  ticks_.run_until(ticks_in_microseconds(elapsed), music_, *this);
}

// One hundredth of the fixed clock, with its ticks.
void TerminalPlatform::advance_fixed_clock() {
  ++fixed_elapsed_;
  ticks_.run_until(ticks_in_hundredths(static_cast<std::uint64_t>(fixed_elapsed_)), music_, *this);
}

void TerminalPlatform::idle() {
  check_stop();
  present();
  int timeout_ms = clock_wait_ms;
  if (fixed_clock_) {
    if (!waiting_for_key_ || !key_wait_counted_) advance_fixed_clock();
    if (waiting_for_key_) key_wait_counted_ = true;
    timeout_ms = waiting_for_key_ ? key_wait_ms : 0;
  } else {
    run_real_ticks();
    // While the game waits for a key nothing needs the tick: it catches up on waking.
    if (waiting_for_key_) timeout_ms = key_wait_ms;
  }
  wait_for_input(timeout_ms);
  // The tick catches up on waking too, so the game goes on with the queue as it stands.
  if (!fixed_clock_) run_real_ticks();
  check_stop();
}

void TerminalPlatform::wait_for_input(int timeout_ms) {
  if (parser_.pending()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(escape_deadline_ - Steady::now()).count();
    timeout_ms = std::clamp(static_cast<int>(left), 0, timeout_ms);
  }
  pollfd fds[2] = {{tty_.input_fd(), POLLIN, 0}, {tty_.wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms);
  if (ready > 0 && (fds[1].revents & POLLIN)) tty_.drain_wake();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char bytes[4096];
    const ssize_t n = ::read(tty_.input_fd(), bytes, sizeof bytes);
    if (n > 0) {
      const bool was_pending = parser_.pending();
      parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
      if (parser_.pending() && !was_pending)
        escape_deadline_ = Steady::now() + std::chrono::milliseconds(escape_wait_ms);
    } else if ((n < 0 && errno != EINTR && errno != EAGAIN) || (fds[0].revents & (POLLHUP | POLLERR))) {
      tty_.mark_gone();
    }
  }
  if (parser_.pending() && Steady::now() >= escape_deadline_) parser_.expire();
  auto& keys = parser_.keys();
  buffer_.insert(buffer_.end(), keys.begin(), keys.end());
  keys.clear();
}

}  // namespace kalvorinth
