// SPDX-License-Identifier: MIT
#include "platform/terminal/tty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/kit/process.h"

// A sanitizer's report ends the program without a signal: it is told to put the
// terminal back first.
#if defined(__SANITIZE_ADDRESS__)
#define KALVORINTH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KALVORINTH_SANITIZED 1
#endif
#endif
#ifdef KALVORINTH_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace kalvorinth {
namespace {

// The terminal's own signals; those that ask the run to stop are the kit's (process.h).
constexpr int caught_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::size_t caught_count = sizeof caught_signals / sizeof caught_signals[0];
// The signals whose default action ends the program and that the run does not note
// itself: the faults, an abort, a broken pipe and the timers of profilers. Each first puts
// the terminal back; one that was ignored when the terminal was entered stays ignored.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE, SIGVTALRM, SIGPROF};
constexpr std::size_t fatal_count = sizeof fatal_signals / sizeof fatal_signals[0];

// Alternate screen, hidden cursor, no automatic wrap (so the bottom-right cell can be
// written without scrolling), default colours, cleared.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The same undone: colours back, the picture erased and the cursor at the top left (where
// the terminal has no alternate screen, as in screen by default, and the Linux console,
// the words printed after it start on a line of their own, not inside the picture), then
// wrapping and the cursor back, then the normal screen. (Every frame ends the
// synchronised update it began, so none is ended here.)
constexpr std::string_view leave_sequence = "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
// After a fatal signal, which may have cut a frame in two: the string terminator first
// ends an image the frame was sending, and the update the frame began; then as above.
constexpr std::string_view emergency_sequence =
    "\x1b\\\x1b[?2026l\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";

volatile std::sig_atomic_t pending_resize = 0;
volatile std::sig_atomic_t pending_suspend = 0;
volatile std::sig_atomic_t pending_continue = 0;
struct sigaction saved_actions[caught_count];
struct sigaction saved_fatal_actions[fatal_count];
bool fatal_caught[fatal_count];

// What a fatal signal needs to put the terminal back: set while raw mode and the
// alternate screen are on.
volatile std::sig_atomic_t terminal_changed = 0;
int emergency_input = -1;
int emergency_output = -1;
termios emergency_modes{};

// Puts the terminal back from a signal handler: only async-signal-safe calls, poll(),
// write() and tcsetattr(). A terminal that takes no more bytes is not waited for: its
// modes are put back all the same.
extern "C" void restore_in_emergency() {
  if (terminal_changed == 0) return;
  terminal_changed = 0;
  std::string_view rest = emergency_sequence;
  while (!rest.empty()) {
    pollfd out{emergency_output, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) break;
    const ssize_t n = ::write(emergency_output, rest.data(), rest.size());
    if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  ::tcsetattr(emergency_input, TCSANOW, &emergency_modes);
}

extern "C" void on_fatal_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  restore_in_emergency();
  // The action before ours takes the signal: the default one, or a sanitizer's report.
  for (std::size_t i = 0; i < fatal_count; ++i) {
    if (fatal_signals[i] == signal) ::sigaction(signal, &saved_fatal_actions[i], nullptr);
  }
  const bool fault =
      info != nullptr && info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL);
  // A fault comes back when the faulting instruction runs again on return; any other
  // signal is raised again, and arrives once this handler returns.
  if (!fault) ::raise(signal);
  errno = saved_errno;
}

void catch_fatal_signals() {
#ifdef KALVORINTH_SANITIZED
  __sanitizer_set_death_callback(restore_in_emergency);
#endif
  for (std::size_t i = 0; i < fatal_count; ++i) {
    ::sigaction(fatal_signals[i], nullptr, &saved_fatal_actions[i]);
    fatal_caught[i] = saved_fatal_actions[i].sa_handler != SIG_IGN;
    if (!fatal_caught[i]) continue;
    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(fatal_signals[i], &action, nullptr);
  }
}

void release_fatal_signals() {
  for (std::size_t i = 0; i < fatal_count; ++i) {
    if (fatal_caught[i]) ::sigaction(fatal_signals[i], &saved_fatal_actions[i], nullptr);
    fatal_caught[i] = false;
  }
}

// Only notes the signal: the game's thread takes it at its next wait, after the frame it
// may be writing is complete.
extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGWINCH) pending_resize = 1;
  else if (signal == SIGTSTP) pending_suspend = 1;
  else if (signal == SIGCONT) pending_continue = 1;
  wake_from_signal();
  errno = saved_errno;
}

}  // namespace

bool Tty::enter(std::string& error) {
  if (entered_) return true;
  if (::tcgetattr(input_fd_, &saved_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (signal_wake_fd() < 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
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
  emergency_input = input_fd_;
  emergency_output = output_fd_;
  emergency_modes = saved_;
  catch_fatal_signals();
  // A second signal that asks the run to stop ends the program at once: the terminal first.
  set_sudden_end_step(restore_in_emergency);
  terminal_changed = 1;
  if (!raw()) {
    error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
    terminal_changed = 0;
    set_sudden_end_step(nullptr);
    release_fatal_signals();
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
  terminal_changed = 0;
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
  terminal_changed = 1;
  raw();
  write_all(enter_sequence);
}

void Tty::ask(std::string_view questions, int timeout_ms, KeyParser& parser) {
  if (questions.empty() || !write_all(questions)) return;
  parser.expect_answers(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!parser.answers().answered && !parser.interrupted() && stop_signal() == 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd in[2] = {{input_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int ready = ::poll(in, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (in[1].revents & POLLIN) drain_wake();
    if (!(in[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char bytes[1024];
    const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
    if (n <= 0) break;
    parser.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
  }
}

void Tty::leave() {
  if (!entered_) return;
  entered_ = false;
  // A frame cut short may have left an image unfinished: its terminator first.
  if (!gone_) write_all(cut_ ? emergency_sequence : leave_sequence);
  // The modes wait for the bytes before them, unless the terminal stopped taking them.
  if (cut_ || ::tcsetattr(input_fd_, TCSADRAIN, &saved_) != 0) ::tcsetattr(input_fd_, TCSANOW, &saved_);
  terminal_changed = 0;
  set_sudden_end_step(nullptr);
  release_fatal_signals();
  for (std::size_t i = 0; i < caught_count; ++i) ::sigaction(caught_signals[i], &saved_actions[i], nullptr);
}

bool Tty::write_all(std::string_view data) {
  bool woken = false;
  while (!data.empty() && !gone_ && writable(woken)) {
    const ssize_t n = ::write(output_fd_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    } else {
      gone_ = true;
    }
  }
  if (!data.empty() && !gone_) cut_ = true;
  // A signal that came meanwhile still wakes the game's next wait.
  if (woken) wake_from_signal();
  return data.empty();
}

bool Tty::writable(bool& woken) {
  for (;;) {
    const bool stopping = stop_signal() != 0;
    const auto now = std::chrono::steady_clock::now();
    if (stopping && !stop_seen_) stop_seen_ = now;
    // Once the grace has passed the terminal is not waited for, only written to while it
    // has room.
    const long long grace_left =
        stopping ? std::chrono::ceil<std::chrono::milliseconds>(*stop_seen_ + stop_grace - now).count() : -1;
    pollfd fds[2] = {{output_fd_, POLLOUT, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, stopping ? static_cast<int>(std::max(grace_left, 0LL)) : -1);
    if (ready < 0 && errno == EINTR) continue;
    // A failure or a hang-up is the write's to tell.
    if (ready < 0 || fds[0].revents != 0) return true;
    if (fds[1].revents & POLLIN) {
      drain_signal_wake();
      woken = true;
      continue;
    }
    if (stopping && grace_left <= 0) return false;
  }
}

TerminalSize Tty::size() const {
  winsize ws{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &ws) != 0) return plausible_size(0, 0, 0, 0);
  return plausible_size(ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
}

int Tty::wake_fd() const { return signal_wake_fd(); }

void Tty::drain_wake() { drain_signal_wake(); }

int Tty::stop_signal() const { return kalvorinth::stop_signal(); }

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
