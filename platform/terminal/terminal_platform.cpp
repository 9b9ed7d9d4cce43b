// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace kalvorinth {
namespace {

// A wait for a key wakes for the key itself, a signal or a resize; the timeout only
// bounds how long a missed wake-up could last.
constexpr int key_wait_ms = 500;
// Other waits (the pauses, a full note queue) look at the clock this often; with the test
// clock they do not sleep at all, since its time runs only as the game goes.
constexpr int clock_wait_ms = 10;

}  // namespace

TerminalPlatform::TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                                   std::optional<long long> test_clock, TraceFile& trace, Recorder* recorder,
                                   std::optional<Script> watch)
    : screen_(screen),
      tty_(tty),
      painter_(painter),
      trace_(trace),
      kit_(music, *this, watch ? ScriptPlayer::start_of_run : test_clock) {
  painter_.reset(tty_.size());
  if (watch) player_.emplace(kit_, std::move(*watch), Pace::Watched);
  kit_.set_recorder(recorder);
}

std::optional<Key> TerminalPlatform::take_key() { return kit_.take_key(); }

ClockReading TerminalPlatform::read_clock() { return kit_.read_clock(); }

void TerminalPlatform::check_stop() {
  if ((parser_.interrupted() || stopped_) && player_) throw StopRun{0, "stopped", {}};
  if (parser_.interrupted()) throw StopRun{128 + SIGINT, "interrupt", {}};
  if (const int signal = tty_.stop_signal()) throw StopRun{128 + signal, "signal", {}};
  if (tty_.gone()) throw StopRun{128 + SIGHUP, "hangup", {}};
}

void TerminalPlatform::check_suspend() {
  // Both are taken, so that a Ctrl-Z and a SIGTSTP together stop the program once.
  const bool by_key = parser_.take_suspend();
  const bool by_signal = tty_.take_suspend();
  const bool asked = by_key || by_signal;
  const bool continued = tty_.take_continue();
  if (!asked && !continued) return;
  std::string release;
  painter_.release(release);
  if (asked) {
    tty_.write_all(release);
    tty_.suspend();
  } else {
    tty_.resume();
  }
  painter_.reset(tty_.size());
  repaint_ = true;
  if (player_) player_->forget_lost_time();
}

void TerminalPlatform::feed_early_input(std::string_view bytes) {
  parser_.feed(bytes);
  take_parsed_keys();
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

// A watched script: the picture stays while real time catches up with the script's, then
// its time passes and its lines are taken.
void TerminalPlatform::watch_idle() {
  int ms = player_->wait_ms();
  do {
    wait_for_input(ms);
    check_stop();
    check_suspend();
    present();
  } while ((ms = player_->wait_ms()) > 0);
  player_->pass_time();
  player_->take_lines();
  if (player_->used_up() && player_->play_out_tune()) throw StopRun{0, "script-ended", {}};
}

void TerminalPlatform::idle() {
  check_stop();
  check_suspend();
  present();
  if (player_) return watch_idle();
  kit_.at_wait();
  const bool for_key = kit_.waiting_for_key();
  // While the game waits for a key nothing needs the tick: it catches up on waking.
  wait_for_input(for_key ? key_wait_ms : kit_.testing() ? 0 : clock_wait_ms);
  kit_.run_real_ticks();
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
  take_parsed_keys();
}

void TerminalPlatform::take_parsed_keys() {
  auto& keys = parser_.keys();
  // Keys typed while the message stands in for the picture were typed blind: the game
  // never sees them.
  if (player_) {
    for (const Key key : keys) stopped_ |= key == Key{27, 0};
  } else if (!painter_.hiding()) {
    for (const Key key : keys) kit_.push_key(key);
  }
  keys.clear();
}

}  // namespace kalvorinth
