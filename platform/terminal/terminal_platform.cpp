// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "platform/kit/run.h"

namespace kalvorinth {

TerminalPlatform::TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                                   KeyParser parser, std::optional<long long> test_clock, Run run)
    : GameLoop(music, *this, test_clock, std::move(run)),
      screen_(screen),
      tty_(tty),
      painter_(painter),
      parser_(std::move(parser)) {
  painter_.reset(tty_.size());
  const Steady::time_point now = Steady::now();
  escape_deadline_ = now + std::chrono::milliseconds(parser_.wait_ms());
  answers_deadline_ = now + std::chrono::milliseconds(answer_wait_ms);
  take_parsed_input();
}

void TerminalPlatform::check_stop() {
  if ((parser_.interrupted() || stop_asked()) && watching()) throw StopRun{GameEnd::Stopped};
  if (parser_.interrupted()) throw StopRun{GameEnd::Interrupt, 128 + SIGINT};
  if (const int signal = tty_.stop_signal()) throw StopRun{GameEnd::Signal, 128 + signal};
  if (tty_.gone()) throw StopRun{GameEnd::Hangup, 128 + SIGHUP};
}

void leave_terminal(Tty& tty, TerminalPainter& painter) {
  if (!tty.entered()) return;
  std::string release;
  painter.release(release);
  tty.write_all(release);
  tty.leave();
}

void TerminalPlatform::game_over(GameOutcome& outcome) {
  if (const int signal = tty_.stop_signal(); signal != 0 && outcome.status == 0) outcome.status = 128 + signal;
  if (!watched_to_its_end(*this, outcome)) leave_terminal(tty_, painter_);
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
  if (ScriptPlayer* player = script_player()) player->forget_lost_time();
}

void TerminalPlatform::present() {
  if (tty_.take_resize()) {
    ask_sizes_again();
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

void TerminalPlatform::wait_for_input(int timeout_ms) {
  const auto answers_overdue = [&] {
    if (parser_.expecting_answers() && Steady::now() >= answers_deadline_) parser_.expect_answers(false);
  };
  answers_overdue();
  if (parser_.pending()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(escape_deadline_ - Steady::now()).count();
    const int rest_ms = static_cast<int>(std::clamp<long long>(left, 0, parser_.wait_ms()));
    timeout_ms = timeout_ms == WaitPlan::until_input ? rest_ms : std::min(rest_ms, timeout_ms);
  }
  pollfd fds[2] = {{tty_.input_fd(), POLLIN, 0}, {tty_.wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms);
  // A sleep without a timeout may outlast the wait for the terminal's answers.
  answers_overdue();
  if (ready > 0 && (fds[1].revents & POLLIN)) tty_.drain_wake();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char bytes[4096];
    const ssize_t n = ::read(tty_.input_fd(), bytes, sizeof bytes);
    if (n > 0) {
      parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
      // An unfinished sequence waits from its last piece.
      if (parser_.pending()) escape_deadline_ = Steady::now() + std::chrono::milliseconds(parser_.wait_ms());
    } else if ((n < 0 && errno != EINTR && errno != EAGAIN) || (fds[0].revents & (POLLHUP | POLLERR))) {
      tty_.mark_gone();
    }
  }
  if (parser_.pending() && Steady::now() >= escape_deadline_) {
    parser_.expire();
    // A sequence that may be the first piece of an answer waits longer for the rest.
    if (parser_.pending()) escape_deadline_ = Steady::now() + std::chrono::milliseconds(parser_.wait_ms());
  }
  take_parsed_input();
}

void TerminalPlatform::show_description(const std::string& text) {
  painter_.set_note(text);
  repaint_ = true;
}

void TerminalPlatform::hold(std::string_view note) {
  painter_.set_note(note);
  repaint_ = true;
  const std::uint64_t keys_before = keys_seen_;
  while (keys_seen_ == keys_before && !parser_.interrupted() && tty_.stop_signal() == 0 && !tty_.gone()) {
    check_suspend();
    present();
    wait_for_input(WaitPlan::until_input);
  }
}

void TerminalPlatform::ask_sizes_again() {
  const std::string_view questions = questions_on_resize(asked_, parser_.answers());
  // A terminal that left the last questions unanswered is not kept waiting for again.
  if (questions.empty() || !parser_.answers().answered) return;
  parser_.ask_again();
  tty_.ask(questions, answer_wait_ms, parser_);
  answers_deadline_ = Steady::now() + std::chrono::milliseconds(answer_wait_ms);
  take_parsed_input();
}

void TerminalPlatform::take_parsed_input() {
  if (parser_.take_new_answers()) {
    TerminalAbilities abilities = painter_.settings().abilities;
    learn_abilities(parser_.answers(), tty_.size(), abilities);
    painter_.set_abilities(abilities);
    repaint_ = true;
  }
  auto& keys = parser_.keys();
  keys_seen_ += keys.size();
  // Keys typed while the message stands in for the picture were typed blind: the game
  // never sees them. (Ctrl-C is no key here: the parser takes it as an interrupt.)
  if (watching() || !painter_.hiding()) {
    for (const Key key : keys) key_typed(key);
  }
  keys.clear();
}

}  // namespace kalvorinth
