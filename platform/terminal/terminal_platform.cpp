// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "platform/kit/game_loop.h"

namespace kalvorinth {

std::optional<GameOutcome> TerminalSurface::stopped() {
  if (parser_.interrupted()) return GameOutcome{GameEnd::Interrupt, 128 + SIGINT, {}};
  if (const int signal = tty_->stop_signal()) return GameOutcome{GameEnd::Signal, 128 + signal, {}};
  if (tty_->gone()) return GameOutcome{GameEnd::Hangup, 128 + SIGHUP, {}};
  return std::nullopt;
}

void leave_terminal(Tty& tty, TerminalPainter& painter) {
  if (!tty.entered()) return;
  std::string release;
  painter.release(release);
  tty.write_all(release);
  tty.leave();
}

void TerminalSurface::game_over(GameOutcome& outcome, const LoopSide& loop) {
  if (const int signal = tty_->stop_signal(); signal != 0 && outcome.status == 0) outcome.status = 128 + signal;
  if (!watched_to_its_end(loop.watching(), outcome)) leave_terminal(*tty_, *painter_);
}

void TerminalSurface::ending(Screen&, const GameOutcome&, std::string_view note) {
  if (note.empty()) return;
  painter_->set_note(note);
  repaint_ = true;
}

void TerminalSurface::show(LoopSide& loop) {
  check_suspend(loop);
  // What the terminal sent while it was asked about itself, at the first wait.
  take_parsed_input(loop);
  present(loop);
}

void TerminalSurface::check_suspend(LoopSide& loop) {
  // Both are taken, so that a Ctrl-Z and a SIGTSTP together stop the program once.
  const bool by_key = parser_.take_suspend();
  const bool by_signal = tty_->take_suspend();
  const bool asked = by_key || by_signal;
  const bool continued = tty_->take_continue();
  if (!asked && !continued) return;
  std::string release;
  painter_->release(release);
  if (asked) {
    tty_->write_all(release);
    tty_->suspend();
  } else {
    tty_->resume();
  }
  painter_->reset(tty_->size());
  repaint_ = true;
  loop.time_lost();
}

void TerminalSurface::present(LoopSide& loop) {
  if (tty_->take_resize()) {
    ask_sizes_again(loop);
    painter_->reset(tty_->size());
    repaint_ = true;
  }
  if (!repaint_ && screen_->version() == presented_version_) return;
  frame_.clear();
  painter_->paint(*screen_, frame_);
  presented_version_ = screen_->version();
  repaint_ = false;
  if (frame_.empty()) return;
  last_frame_bytes_ = frame_.size();
  tty_->write_all(frame_);
}

void TerminalSurface::wait_for_input(int timeout_ms, LoopSide& loop) {
  const auto answers_overdue = [&] {
    if (parser_.expecting_answers() && Steady::now() >= answers_deadline_) parser_.expect_answers(false);
  };
  answers_overdue();
  if (parser_.pending()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(escape_deadline_ - Steady::now()).count();
    const int rest_ms = static_cast<int>(std::clamp<long long>(left, 0, parser_.wait_ms()));
    timeout_ms = timeout_ms == WaitPlan::until_input ? rest_ms : std::min(rest_ms, timeout_ms);
  }
  pollfd fds[2] = {{tty_->input_fd(), POLLIN, 0}, {tty_->wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms);
  // A sleep without a timeout may outlast the wait for the terminal's answers.
  answers_overdue();
  if (ready > 0 && (fds[1].revents & POLLIN)) tty_->drain_wake();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char bytes[4096];
    const ssize_t n = ::read(tty_->input_fd(), bytes, sizeof bytes);
    if (n > 0) {
      parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
      // An unfinished sequence waits from its last piece.
      if (parser_.pending()) escape_deadline_ = Steady::now() + std::chrono::milliseconds(parser_.wait_ms());
    } else if ((n < 0 && errno != EINTR && errno != EAGAIN) || (fds[0].revents & (POLLHUP | POLLERR))) {
      tty_->mark_gone();
    }
  }
  if (parser_.pending() && Steady::now() >= escape_deadline_) {
    parser_.expire();
    // A sequence that may be the first piece of an answer waits longer for the rest.
    if (parser_.pending()) escape_deadline_ = Steady::now() + std::chrono::milliseconds(parser_.wait_ms());
  }
  take_parsed_input(loop);
}

void TerminalSurface::show_description(const std::string& text) {
  painter_->set_note(text);
  repaint_ = true;
}

void TerminalSurface::ask_sizes_again(LoopSide& loop) {
  const std::string_view questions = questions_on_resize(asked_, parser_.answers());
  // A terminal that left the last questions unanswered is not kept waiting for again.
  if (questions.empty() || !parser_.answers().answered) return;
  parser_.ask_again();
  tty_->ask(questions, answer_wait_ms, parser_);
  answers_deadline_ = Steady::now() + std::chrono::milliseconds(answer_wait_ms);
  take_parsed_input(loop);
}

void TerminalSurface::take_parsed_input(LoopSide& loop) {
  if (parser_.take_new_answers()) {
    TerminalAbilities abilities = painter_->settings().abilities;
    learn_abilities(parser_.answers(), tty_->size(), abilities);
    painter_->set_abilities(abilities);
    repaint_ = true;
  }
  auto& keys = parser_.keys();
  // Keys typed while the message stands in for the picture were typed blind: the game
  // never sees them. (Ctrl-C is no key here: the parser takes it as an interrupt.) Every
  // key ends a held last screen, which a watched recording's is.
  if (loop.watching() || !painter_->hiding()) {
    for (const Key key : keys) loop.typed(key);
  }
  keys.clear();
}

}  // namespace kalvorinth
