// SPDX-License-Identifier: MIT
// The program's descriptors, stack and stop signals on Windows (process.h): Ctrl-C and
// Ctrl-Break reach it as SIGINT and SIGBREAK, a console closed as SIGTERM; the first is
// noted and a second ends the program at once. Its standard handles, its stack and its
// file sizes have no limits of the POSIX kind to look after.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/kit/process.h"

namespace kalvorinth {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM,
#ifdef SIGBREAK
                                SIGBREAK
#endif
};
volatile std::sig_atomic_t pending_stop = 0;
void (*saved[std::size(stop_signals)])(int) = {};
bool caught = false;

extern "C" void on_stop_signal(int signal) {
  if (pending_stop != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  pending_stop = signal;
  // The system resets the action before calling it.
  std::signal(signal, on_stop_signal);
}

}  // namespace

void open_missing_standard_descriptors() {}
void treat_large_files_as_errors() {}
bool stack_suffices(std::string&) { return true; }

// The window's library takes Ctrl-C for its own there too: it is left to it.
StopSignals::StopSignals(StopNote note) {
  if (note == StopNote::AsSigterm) return;
  caught = true;
  pending_stop = 0;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    saved[i] = std::signal(stop_signals[i], on_stop_signal);
    if (saved[i] == SIG_IGN) std::signal(stop_signals[i], SIG_IGN);
  }
}

StopSignals::~StopSignals() {
  if (!caught) return;
  caught = false;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) std::signal(stop_signals[i], saved[i]);
}

int stop_signal() { return pending_stop; }
int signal_wake_fd() { return -1; }
void drain_signal_wake() {}
void wake_from_signal() {}
void set_sudden_end_step(void (*)()) {}

void end_now(int status) {
  // The standard streams write through the C library's (they are synchronised with it).
  std::fflush(nullptr);
  std::_Exit(status);
}
void note_temporary(const std::string&) {}
void forget_temporary(const std::string&) {}
void remove_temporaries_now() {}

}  // namespace kalvorinth
