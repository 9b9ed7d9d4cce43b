// SPDX-License-Identifier: MIT
// The terminal back-end's run: enter the terminal, play the game, and leave the terminal
// as it was, with the last text screen printed into it (the order is the kit's, run.h).

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "platform/kit/printable.h"
#include "platform/kit/process.h"
#include "platform/kit/report.h"
#include "platform/kit/run.h"
#include "platform/kit/sound_device.h"
#include "platform/options.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

namespace kalvorinth {
namespace {

const char* environment(const char* name) { return std::getenv(name); }

// What the painter needs to know of the terminal: it is asked only where the answers
// can change the form. What it typed meanwhile, and answers still to come, stay in the
// parser.
PainterSettings settings_for(const Options& options, std::string_view questions, Tty& tty, KeyParser& parser) {
  PainterSettings settings;
  settings.cells = options.cells;
  settings.colours = choose_colours(options.colours, environment);
  settings.abilities.octants = draws_octants(environment);
  if (!questions.empty()) {
    tty.ask(questions, answer_wait_ms, parser);
    learn_abilities(parser.answers(), tty.size(), settings.abilities);
    parser.take_new_answers();
  }
  return settings;
}

}  // namespace

bool terminal_available() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 && terminal_can_draw(environment);
}

std::optional<Refusal> TerminalSurface::prepare(const Options&, const Script*) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
    return Refusal{1, "playing in the terminal needs a terminal on standard input and output"};
  if (!terminal_can_draw(environment))
    return Refusal{1, "playing in the terminal needs a terminal that can draw; TERM=" +
                          printable(environment("TERM")) + " cannot move its cursor"};
  signals_.emplace();
  return std::nullopt;
}

SurfaceParts TerminalSurface::open(Screen& screen, MusicPlayer& music, const Options& options, const Opening&) {
#ifndef KALVORINTH_TERMINAL_SOUND
  (void)music;
  if (!options.mute) report("no speaker in this build's terminal; the tunes keep their time in silence");
#endif
  screen_ = &screen;
  verbose_ = options.verbose;
  tty_.emplace(STDIN_FILENO, STDOUT_FILENO);
  if (std::string error; !tty_->enter(error)) throw std::runtime_error(error);
  // What the terminal sends while it is asked about itself (keys typed then, and answers
  // still to come) stays in the parser until the first wait.
  asked_ = asks_terminal(options.cells) ? questions_for(environment) : std::string_view();
  painter_.emplace(settings_for(options, asked_, *tty_, parser_));
  painter_->reset(tty_->size());
  const auto now = std::chrono::steady_clock::now();
  escape_deadline_ = now + std::chrono::milliseconds(parser_.wait_ms());
  answers_deadline_ = now + std::chrono::milliseconds(answer_wait_ms);
#ifdef KALVORINTH_TERMINAL_SOUND
  // Its search is not waited for at the end: the terminal is left at once.
  speaker_ = std::make_unique<sdl::SpeakerOut>(
      music, sdl::SpeakerSettings{.mute = options.mute, .volume = options.volume,
                                  .opening = sdl::SpeakerOpening::OnRequest,
                                  .search_at_close = sdl::SearchAtClose::LeftBehind});
  return {.sound = speaker_.get()};
#else
  return {};
#endif
}

void TerminalSurface::close() {
  // Why no device played, once the search has ended; said once the terminal is left.
  std::string sound_missing;
#ifdef KALVORINTH_TERMINAL_SOUND
  if (speaker_) {
    speaker_->close();
    sound_missing = speaker_->missing();
    // Its search goes on with the program's last steps: it is kept for them.
    if (speaker_->left_behind()) search_left_behind_ = speaker_.release() != nullptr;
  }
  speaker_.reset();
#endif
  signals_.reset();
  if (!tty_) return;
  if (painter_) leave_terminal(*tty_, *painter_);
  tty_->leave();
  // A terminal that went away, or stopped reading, is written no more.
  gone_ = tty_->gone() || tty_->cut();
  if (!sound_missing.empty() && !gone_) report(no_sound_line(sound_missing, verbose_, NoSoundSaid::AtTheEnd));
}

int run_terminal(const Options& options) {
  TerminalSurface surface;
  const int status = run_surface(surface, options);
  // A sound search left going on is not waited for, and the program's objects are not
  // ended under it.
  if (surface.search_left_behind()) end_now(status);
  return status;
}

}  // namespace kalvorinth
