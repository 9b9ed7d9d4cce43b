// SPDX-License-Identifier: MIT
// The program's descriptors, stack and stop signals on the POSIX systems (process.h).
#include "platform/kit/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kalvorinth {
namespace {

// The one table of the signals that ask a run to stop (process.h).
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};
constexpr std::size_t stop_count = std::size(stop_signals);

// The least stack a run is given: a game on any surface was seen to need under 100 KiB
// (the window's libraries and the sound's take the most), on the program's thread and on
// the threads that take their size from the same limit.
constexpr rlim_t least_stack = 256 * 1024;

volatile std::sig_atomic_t pending_stop = 0;
volatile std::sig_atomic_t stops_caught = 0;  // while a StopSignals lives
int wake_pipe[2] = {-1, -1};
struct sigaction saved[stop_count];
bool caught[stop_count];
void (*volatile sudden_step)() = nullptr;

// The temporaries noted: each slot holds a copy of a name made with malloc, or nothing.
// A name beyond the slots is not removed by a sudden end (the run's own end removes it).
constexpr std::size_t temporary_slots = 4096;
std::atomic<char*> temporaries[temporary_slots];
std::atomic<bool> ending{false};

void end_at_once(int signal) {
  ending.store(true);
  if (void (*step)() = sudden_step) step();
  remove_temporaries_now();
  ::signal(signal, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // the default action was to carry on (it cannot be, for these)
}

// The system's own SIGXFSZ comes with the write that failed: that write reports it.
bool own_file_too_large(int signal, const siginfo_t* info) {
  return signal == SIGXFSZ && info != nullptr &&
         (info->si_code == SI_KERNEL || (info->si_code == SI_USER && info->si_pid == ::getpid()));
}

extern "C" void on_stop_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (!own_file_too_large(signal, info)) {
    // Outside a run (SIGXFSZ alone is caught then) the signal does what it would have.
    if (pending_stop != 0 || stops_caught == 0) end_at_once(signal);
    pending_stop = signal;
    wake_from_signal();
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

// The window's library's own SIGTERM takes it.
extern "C" void pass_on_as_sigterm(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (!own_file_too_large(signal, info)) ::kill(::getpid(), SIGTERM);
  errno = saved_errno;
}

void catch_signal(int signal, struct sigaction& before, StopNote note = StopNote::Noted) {
  struct sigaction action {};
  action.sa_sigaction = note == StopNote::AsSigterm ? pass_on_as_sigterm : on_stop_signal;
  sigemptyset(&action.sa_mask);
  // A blocked write or wait goes on after the note (SA_RESTART); the waits that must wake
  // for it poll signal_wake_fd().
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  ::sigaction(signal, &action, &before);
}

}  // namespace

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, since those below it are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool stack_suffices(std::string& error) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= least_stack)
    return true;
  // The program's own stack grows up to the limit as it is then, so a higher soft limit
  // is enough where the hard one allows it.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= least_stack) {
    const rlimit raised{least_stack, limit.rlim_max};
    if (::setrlimit(RLIMIT_STACK, &raised) == 0) return true;
  }
  error = "the stack's limit (ulimit -s) of " + std::to_string(limit.rlim_cur / 1024) + " KiB is below the " +
          std::to_string(least_stack / 1024) + " KiB a game needs";
  return false;
}

void treat_large_files_as_errors() {
  struct sigaction before {};
  if (::sigaction(SIGXFSZ, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  catch_signal(SIGXFSZ, before);
}

StopSignals::StopSignals(StopNote note) {
  pending_stop = 0;
  make_wake_pipe();
  for (std::size_t i = 0; i < stop_count; ++i) {
    caught[i] = false;
    const bool left = note == StopNote::AsSigterm && (stop_signals[i] == SIGINT || stop_signals[i] == SIGTERM);
    if (left || ::sigaction(stop_signals[i], nullptr, &saved[i]) != 0 || saved[i].sa_handler == SIG_IGN) continue;
    catch_signal(stop_signals[i], saved[i], note);
    caught[i] = true;
  }
  stops_caught = note == StopNote::Noted ? 1 : 0;
}

StopSignals::~StopSignals() {
  stops_caught = 0;
  for (std::size_t i = 0; i < stop_count; ++i) {
    if (caught[i]) ::sigaction(stop_signals[i], &saved[i], nullptr);
    caught[i] = false;
  }
}

int stop_signal() { return pending_stop; }

int signal_wake_fd() { return make_wake_pipe() ? wake_pipe[0] : -1; }

void drain_signal_wake() {
  if (wake_pipe[0] < 0) return;
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void wake_from_signal() {
  if (wake_pipe[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
}

void set_sudden_end_step(void (*step)()) { sudden_step = step; }

void end_now(int status) {
  // The standard streams write through the C library's (they are synchronised with it).
  std::fflush(nullptr);
  ::_exit(status);
}

void note_temporary(const std::string& path) {
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return;
  for (auto& slot : temporaries) {
    char* none = nullptr;
    if (slot.compare_exchange_strong(none, copy)) return;
  }
  std::free(copy);
}

void forget_temporary(const std::string& path) {
  for (auto& slot : temporaries) {
    char* name = slot.load();
    if (name == nullptr || path != name || !slot.compare_exchange_strong(name, nullptr)) continue;
    // A sudden end may be reading it on another thread.
    if (!ending.load()) std::free(name);
    return;
  }
}

void remove_temporaries_now() {
  for (auto& slot : temporaries) {
    if (const char* name = slot.load()) ::unlink(name);
  }
}

}  // namespace kalvorinth
