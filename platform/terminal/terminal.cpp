// SPDX-License-Identifier: MIT
// The terminal back-end's run: enter the terminal, play the game, and leave the terminal
// as it was, with the last text screen printed into it (the order is the kit's, run.h).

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
#ifdef KALVORINTH_TERMINAL_SOUND
#include "platform/audio/speaker_out.h"
#endif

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

namespace {

// The terminal: entered once the outputs are made, left as it was at the end.
class TerminalSurface final : public Surface {
 public:
  Pace script_pace() const override { return Pace::Watched; }
  std::string_view name() const override { return "the terminal"; }

  std::optional<Refusal> prepare(const Options&, const Script*) override {
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
      return Refusal{1, "playing in the terminal needs a terminal on standard input and output"};
    if (!terminal_can_draw(environment))
      return Refusal{1, "playing in the terminal needs a terminal that can draw; TERM=" +
                            printable(environment("TERM")) + " cannot move its cursor"};
    signals_.emplace();
    return std::nullopt;
  }

  GameLoop& open(Screen& screen, MusicPlayer& music, const Options& options, GameLoop::Run run) override {
#ifndef KALVORINTH_TERMINAL_SOUND
    if (!options.mute) report("no speaker in this build's terminal; the tunes keep their time in silence");
#endif
    verbose_ = options.verbose;
    tty_.emplace(STDIN_FILENO, STDOUT_FILENO);
    if (std::string error; !tty_->enter(error)) throw std::runtime_error(error);
    KeyParser parser;
    const std::string_view questions = asks_terminal(options.cells) ? questions_for(environment) : std::string_view();
    painter_.emplace(settings_for(options, questions, *tty_, parser));
    platform_.emplace(screen, music, *tty_, *painter_, std::move(parser), options.test_clock, std::move(run));
    platform_->set_questions(questions);
#ifdef KALVORINTH_TERMINAL_SOUND
    // Its search is not waited for at the end: the terminal is left at once.
    speaker_ = std::make_unique<sdl::SpeakerOut>(
        music, sdl::SpeakerSettings{.mute = options.mute, .volume = options.volume,
                                    .opening = sdl::SpeakerOpening::OnRequest,
                                    .search_at_close = sdl::SearchAtClose::LeftBehind});
    platform_->use_speaker(*speaker_, speaker_->tone());
#endif
    return *platform_;
  }

  // A watched recording played to its end keeps its last screen until a key.
  void after(Screen&, const GameOutcome& outcome) override {
    if (watched_to_its_end(*platform_, outcome))
      platform_->hold(recording_held);
  }

  void close() override {
    platform_.reset();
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

  // The last text screen is printed into the terminal, unless it went away.
  TextEcho echo(const GameOutcome&) const override { return gone_ ? TextEcho::Skip : TextEcho::Print; }

  // Whether the speaker's search was left going on (it is kept until the program ends).
  bool search_left_behind() const { return search_left_behind_; }

 private:
  std::optional<Tty> tty_;
  std::optional<TerminalPainter> painter_;
  std::optional<TerminalPlatform> platform_;
  // From prepare() to close(): the signals that ask the run to stop (platform/kit/process.h).
  std::optional<StopSignals> signals_;
#ifdef KALVORINTH_TERMINAL_SOUND
  std::unique_ptr<sdl::SpeakerOut> speaker_;
#endif
  bool gone_ = false;
  bool verbose_ = false;
  bool search_left_behind_ = false;
};

}  // namespace

int run_terminal(const Options& options) {
  TerminalSurface surface;
  const int status = run_surface(surface, options);
  // A sound search left going on is not waited for, and the program's objects are not
  // ended under it.
  if (surface.search_left_behind()) end_now(status);
  return status;
}

}  // namespace kalvorinth
