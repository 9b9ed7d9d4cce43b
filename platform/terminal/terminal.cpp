// SPDX-License-Identifier: MIT
// The terminal back-end's run: enter the terminal, play the game, and leave the terminal
// as it was, with the last text screen printed into it.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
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

const char* environment(const char* name) { return std::getenv(name); }

// What the painter needs to know of the terminal: it is asked only where the answers
// can change the form.
PainterSettings settings_for(const Options& options, Tty& tty, std::string& early_input) {
  PainterSettings settings;
  settings.cells = options.cells;
  settings.colours = choose_colours(options.colours, environment);
  settings.abilities.octants = draws_octants(environment);
  if (asks_terminal(options.cells) && worth_asking(environment)) {
    const TerminalAnswers answers = tty.ask(terminal_questions, answer_wait_ms, early_input);
    settings.abilities.sixel = answers.sixel;
    settings.abilities.kitty = answers.kitty;
    settings.abilities.sixel_width = answers.sixel_width;
    settings.abilities.sixel_height = answers.sixel_height;
    if (answers.cell_width > 0 && answers.cell_height > 0) {
      settings.abilities.cell_width = answers.cell_width;
      settings.abilities.cell_height = answers.cell_height;
    } else if (answers.text_width > 0 && answers.text_height > 0) {
      const TerminalSize size = tty.size();
      settings.abilities.cell_width = answers.text_width / size.columns;
      settings.abilities.cell_height = answers.text_height / size.rows;
    }
  }
  return settings;
}

}  // namespace

bool terminal_available() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

int run_terminal(const Options& options) {
  std::string error;
  std::optional<Script> watch;
  if (!options.replay.empty()) {
    int status = 0;
    if (!load_script(options.replay, watch.emplace(), error, status)) {
      std::cerr << "kalvorinth: " << error << "\n";
      return status;
    }
  }
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    std::cerr << "kalvorinth: playing in the terminal needs a terminal on standard input and output\n";
    return 1;
  }
  TraceFile trace;
  RecordingFile recorder;
  if (!trace.open(options.trace, error) ||
      (!options.record.empty() && !recorder.open(options.record, "the terminal", error))) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  std::cerr << "kalvorinth: no speaker in the terminal; the tunes keep their time in silence\n";

  Screen screen;
  MusicPlayer music;
  Tty tty(STDIN_FILENO, STDOUT_FILENO);
  if (!tty.enter(error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  std::string early_input;
  TerminalPainter painter(settings_for(options, tty, early_input));
  GameOutcome outcome;
  {
    TerminalPlatform platform(screen, music, tty, painter, options.test_clock, trace, &recorder, std::move(watch));
    platform.feed_early_input(early_input);
    try {
      outcome = run_game(screen, music, platform, platform);
    } catch (const std::exception& failure) {
      outcome = {1, "error", failure.what()};
    }
  }
  // A signal that came after the game's last wait still ends the run as that signal.
  const int signal = tty.stop_signal();
  const bool gone = tty.gone();
  std::string release;
  painter.release(release);
  tty.write_all(release);
  tty.leave();
  if (signal != 0 && outcome.status == 0) outcome.status = 128 + signal;
  recorder.finish(outcome);
  trace.finish(outcome);
  return report_game_end(outcome, screen, gone ? TextEcho::Skip : TextEcho::Print, std::cout, std::cerr);
}

}  // namespace kalvorinth
