// SPDX-License-Identifier: MIT
#pragma once
// What the program is given by whoever started it, and how it is asked to stop: its
// standard descriptors, its stack and the signals that end a run. One rule for every
// surface (process_posix.cpp; Windows, which has no such signals, in process_windows.cpp).
//
// The signals that ask a run to stop are the ones whose default action ends a program
// and that nothing else of the run uses: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU and SIGXFSZ sent by someone else (the one the system sends for
// a file larger than the limit is the failed write's, which reports "File too large").
// The first one is noted: the run ends at the game's next wait as GameEnd::Signal with
// status 128 + its number, its outputs finished (the trace with its exit event) and its
// temporaries removed. A second one while the first is pending ends the program at once:
// the surface's sudden step (the terminal put back), the temporaries removed, then the
// signal's own default action (a write that waits on a terminal or a pipe nobody reads).
// A signal that was ignored where the program was started stays ignored.

#include <cstdint>
#include <string>

namespace kalvorinth {

// The program's first step: descriptors 0, 1 and 2 that it was started without are opened
// on /dev/null, so that no file it opens takes their numbers (a trace on descriptor 2
// would take the program's messages).
void open_missing_standard_descriptors();

// From here on a write beyond the limit of a file's size (ulimit -f) fails with the
// system's reason ("File too large") instead of ending the program; beside
// treat_closed_pipes_as_errors() among the program's first steps.
void treat_large_files_as_errors();

// Whether the stack can hold a run: false, with the message in error, where its limit
// (ulimit -s) is below what the program needs.
bool stack_suffices(std::string& error);

// How the signals that ask a run to stop reach it.
enum class StopNote : std::uint8_t {
  // Noted for the game's next wait (stop_signal()), as above.
  Noted,
  // Passed on as SIGTERM, for a surface whose library takes SIGINT and SIGTERM for its own
  // (the window's, as a close), which are left to it.
  AsSigterm,
};

// While one lives, the signals that ask a run to stop are caught (see above); once it
// goes, they are as they were. One at a time.
class StopSignals {
 public:
  explicit StopSignals(StopNote note = StopNote::Noted);
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();
};

// The first signal that asked the run to stop since the StopSignals began, or 0.
int stop_signal();

// Readable once a caught signal has come (a stop, or one that a surface's own handler
// passed on with wake_from_signal()), so that a wait in poll() wakes for it; -1 on Windows.
int signal_wake_fd();
// Empties it again.
void drain_signal_wake();
// Makes signal_wake_fd() readable; safe in a signal handler.
void wake_from_signal();

// The step a second stop signal takes before the program ends at once (the terminal put
// back); it must be safe in a signal handler. Nothing: none.
void set_sudden_end_step(void (*step)());

// Ends the program with status once what it wrote to its standard streams is out, without
// ending its objects: for a thread that is left going on (a sound search that a server
// never answers) and would outlive them.
[[noreturn]] void end_now(int status);

// The run's temporaries, which a program ended at once by a second signal removes: each
// one noted once it is made, forgotten once it is renamed or removed.
void note_temporary(const std::string& path);
void forget_temporary(const std::string& path);
// Removes every temporary noted and not forgotten; safe in a signal handler.
void remove_temporaries_now();

}  // namespace kalvorinth
