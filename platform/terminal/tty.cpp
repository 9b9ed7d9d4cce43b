// SPDX-License-Identifier: MIT
#include "platform/terminal/tty.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kalvorinth {
namespace {

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::size_t caught_count = sizeof caught_signals / sizeof caught_signals[0];

// Alternate screen, hidden cursor, no automatic wrap (so the bottom-right cell can be
// written without scrolling), default colours, cleared.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The same undone: colours, wrapping and the cursor back, then the normal screen.
constexpr std::string_view leave_sequence = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

volatile std::sig_atomic_t pending_stop = 0;
volatile std::sig_atomic_t pending_resize = 0;
volatile std::sig_atomic_t pending_suspend = 0;
volatile std::sig_atomic_t pending_continue = 0;
int wake_pipe[2] = {-1, -1};
struct sigaction saved_actions[caught_count];

// Only notes the signal: the game's thread restores the terminal at its next wait,
// after the frame it may be writing is complete.
extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGWINCH) pending_resize = 1;
  else if (signal == SIGTSTP) pending_suspend = 1;
  else if (signal == SIGCONT) pending_continue = 1;
  else if (pending_stop == 0) pending_stop = signal;
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

bool make_wake_pipe() {
  if (wake_pipe[0] >= 0) return true;
  if (::pipe(wake_pipe) != 0) return false;
  for (int fd : wake_pipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

}  // namespace

bool Tty::enter(std::string& error) {
  if (entered_) return true;
  if (::tcgetattr(input_fd_, &saved_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (!make_wake_pipe()) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  pending_stop = 0;
  pending_resize = 0;
  pending_suspend = 0;
  pending_continue = 0;
  for (std::size_t i = 0; i < caught_count; ++i) {
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(caught_signals[i], &action, &saved_actions[i]);
  }
  if (!raw()) {
    error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
    for (std::size_t i = 0; i < caught_count; ++i) ::sigaction(caught_signals[i], &saved_actions[i], nullptr);
    return false;
  }
  entered_ = true;
  write_all(enter_sequence);
  return true;
}

bool Tty::raw() {
  termios modes = saved_;
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_cflag |= CS8;
  // No echo, no line editing, and Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return ::tcsetattr(input_fd_, TCSADRAIN, &modes) == 0;
}

void Tty::suspend() {
  if (!entered_) return;
  if (!gone_) write_all(leave_sequence);
  ::tcsetattr(input_fd_, TCSADRAIN, &saved_);
  // Stop as the terminal's own Ctrl-Z would; the handler comes back once continued.
  struct sigaction stop{}, ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  pending_suspend = 0;
  pending_continue = 0;
  resume();
}

void Tty::resume() {
  if (!entered_) return;
  raw();
  write_all(enter_sequence);
}

TerminalAnswers Tty::ask(std::string_view questions, int timeout_ms, std::string& rest) {
  AnswerReader reader;
  if (!write_all(questions)) return reader.answers();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!reader.done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd in{input_fd_, POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char bytes[1024];
    const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
    if (n <= 0) break;
    reader.feed(std::string_view(bytes, static_cast<std::size_t>(n)), rest);
  }
  reader.finish(rest);
  return reader.answers();
}

void Tty::leave() {
  if (!entered_) return;
  entered_ = false;
  if (!gone_) write_all(leave_sequence);
  ::tcsetattr(input_fd_, TCSADRAIN, &saved_);
  for (std::size_t i = 0; i < caught_count; ++i) ::sigaction(caught_signals[i], &saved_actions[i], nullptr);
}

bool Tty::write_all(std::string_view data) {
  while (!data.empty() && !gone_) {
    const ssize_t n = ::write(output_fd_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{output_fd_, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      gone_ = true;
    }
  }
  return !gone_;
}

TerminalSize Tty::size() const {
  winsize ws{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 24, 0, 0};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

int Tty::wake_fd() const { return wake_pipe[0]; }

void Tty::drain_wake() {
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int Tty::stop_signal() const { return pending_stop; }

bool Tty::take_suspend() {
  if (pending_suspend == 0) return false;
  pending_suspend = 0;
  return true;
}

bool Tty::take_continue() {
  if (pending_continue == 0) return false;
  pending_continue = 0;
  return true;
}

bool Tty::take_resize() {
  if (pending_resize == 0) return false;
  pending_resize = 0;
  return true;
}

}  // namespace kalvorinth
