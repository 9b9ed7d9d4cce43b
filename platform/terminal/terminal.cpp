// SPDX-License-Identifier: MIT
// The terminal back-end's run: enter the terminal, play the game, and leave the terminal
// as it was, with the last text screen printed into it (the order is the kit's, run.h).

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "platform/kit/printable.h"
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
  speaker_.emplace(music, sdl::SpeakerSettings{.mute = options.mute, .volume = options.volume,
                                               .opening = sdl::SpeakerOpening::OnRequest});
  return {.sound = &*speaker_};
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
  }
  speaker_.reset();
#endif
  if (!tty_) return;
  gone_ = tty_->gone();
  if (painter_) {
    std::string release;
    painter_->release(release);
    tty_->write_all(release);
  }
  tty_->leave();
  if (!sound_missing.empty()) report(no_sound_line(sound_missing, verbose_, NoSoundSaid::AtTheEnd));
}

int run_terminal(const Options& options) {
  TerminalSurface surface;
  return run_surface(surface, options);
}

}  // namespace kalvorinth
