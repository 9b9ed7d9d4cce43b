// SPDX-License-Identifier: MIT
#pragma once
// The terminal the game is played in: raw mode and the alternate screen while the game
// runs, the signals that must end it cleanly, and the way back to exactly the state it
// was found in.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/key_parser.h"

namespace kalvorinth {

class Tty {
 public:
  Tty(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty() { leave(); }

  // Saves the terminal's modes, catches resizes, suspends and continues, then switches to
  // raw mode, the alternate screen and a hidden cursor. False, with a message, when the
  // terminal refuses. Until leave(), a fatal signal (a fault, an abort, a broken pipe), or
  // a second signal that asks the run to stop (platform/kit/process.h, whose StopSignals
  // the surface holds), first puts the terminal back as it was found, then ends the
  // program as it would have.
  bool enter(std::string& error);
  // Resets what enter() changed, in the reverse order, and gives the signals back.
  // Does nothing when not entered; safe to call twice.
  void leave();
  // Puts the terminal back as it was found and stops the program (as Ctrl-Z would in a
  // cooked terminal); when the program is continued, raw mode and the alternate screen
  // come back. Where nobody could continue it (no job control), it goes on at once.
  void suspend();
  // After a stop that the program did not ask for (SIGSTOP from elsewhere): raw mode and
  // the alternate screen again, whatever the shell did to the terminal meanwhile.
  void resume();

  // Writes the questions and reads what the terminal sends into the parser, until the
  // device attributes come (all answers are in), for at most timeout_ms; keys typed
  // meanwhile stay in the parser for the game. A signal that ends the run, or Ctrl-C,
  // ends the wait too.
  void ask(std::string_view questions, int timeout_ms, KeyParser& parser);

  // Writes all of data, waiting out interruptions, so no frame is ever cut in two; but
  // once a signal has asked the run to stop, a terminal that takes no bytes for
  // stop_grace is not waited for: the rest is dropped, and every later write takes only
  // what the terminal has room for (cut()). False when not all of data was written.
  bool write_all(std::string_view data);
  static constexpr std::chrono::milliseconds stop_grace{300};
  // Whether a write was cut short: the terminal stopped reading.
  bool cut() const { return cut_; }
  bool entered() const { return entered_; }
  // The terminal's size, within the plausible ranges (probe.h).
  TerminalSize size() const;

  int input_fd() const { return input_fd_; }
  // Readable when a caught signal arrived, so a wait in poll() wakes for it.
  int wake_fd() const;
  void drain_wake();
  // The signal that asked the run to end (the kit's stop signals), or 0.
  int stop_signal() const;
  // True once after each change of the terminal's size.
  bool take_resize();
  // True once after a SIGTSTP (the program is to stop) or a SIGCONT (it was continued).
  bool take_suspend();
  bool take_continue();
  // The terminal hung up: nothing more can be written to it.
  void mark_gone() { gone_ = true; }
  bool gone() const { return gone_; }

 private:
  int input_fd_;
  int output_fd_;
  bool entered_ = false;
  bool raw();
  // Waits until the terminal takes bytes; false once a stop has waited out its grace.
  // woken: a signal's wake was taken meanwhile.
  bool writable(bool& woken);
  bool gone_ = false;
  bool cut_ = false;
  std::optional<std::chrono::steady_clock::time_point> stop_seen_;
  termios saved_{};
};

}  // namespace kalvorinth
