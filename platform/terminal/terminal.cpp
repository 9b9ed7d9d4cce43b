// SPDX-License-Identifier: MIT
// The terminal back-end's run: enter the terminal, play the game, and leave the terminal
// as it was, with the last text screen printed into it.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>

#include "platform/kit/game_end.h"
#include "platform/kit/trace.h"
#include "platform/options.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/tty.h"
#include "quiz/program.h"

namespace kalvorinth {
namespace {

bool no_colour_asked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool terminal_available() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

int run_terminal(const Options& options) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    std::cerr << "kalvorinth: playing in the terminal needs a terminal on standard input and output\n";
    return 1;
  }
  TraceFile trace;
  std::string error;
  if (!trace.open(options.trace, error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  std::cerr << "kalvorinth: no speaker in the terminal; the tunes keep their time in silence\n";

  Screen screen;
  MusicPlayer music;
  TerminalPainter painter(no_colour_asked() ? ColourScheme::FourShades : ColourScheme::Colours);
  Tty tty(STDIN_FILENO, STDOUT_FILENO);
  if (!tty.enter(error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  GameOutcome outcome;
  {
    TerminalPlatform platform(screen, music, tty, painter, options.test_clock, trace);
    try {
      outcome = run_game(screen, music, platform, platform);
    } catch (const std::exception& failure) {
      outcome = {1, "error", failure.what()};
    }
  }
  // A signal that came after the game's last wait still ends the run as that signal.
  const int signal = tty.stop_signal();
  const bool gone = tty.gone();
  tty.leave();
  if (signal != 0 && outcome.status == 0) outcome.status = 128 + signal;
  trace.finish(outcome);
  return report_game_end(outcome, screen, gone ? TextEcho::Skip : TextEcho::Print, std::cout, std::cerr);
}

}  // namespace kalvorinth
