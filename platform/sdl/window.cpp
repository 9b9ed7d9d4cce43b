// SPDX-License-Identifier: MIT
#include "platform/sdl/window.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/kit/game_end.h"
#include "platform/options.h"
#include "quiz/program.h"
#include "services/error.h"

namespace kalvorinth::sdl {

SdlPlatform::SdlPlatform(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
                         std::optional<long long> test_clock, TraceFile* trace, Recorder* recorder,
                         std::optional<Script> watch)
    : screen_(screen),
      display_(display),
      trace_(trace),
      kit_(music, speaker.tone(), watch ? ScriptPlayer::start_of_run : test_clock,
           speaker.has_device() ? RealTicks::ByDevice : RealTicks::OnClock) {
  // With the test clock the tick runs on it, as in a headless replay, whether or not a
  // device plays.
  if (test_clock || watch) speaker.follow_ticks();
  if (watch) player_.emplace(kit_, std::move(*watch), Pace::Watched);
  if (speaker.has_device()) kit_.set_device_ticks([&speaker] { return speaker.ticks_run(); });
  kit_.set_recorder(recorder);
}

std::optional<Key> SdlPlatform::take_key() { return kit_.take_key(); }

ClockReading SdlPlatform::read_clock() { return kit_.read_clock(); }

void SdlPlatform::record(const GameEvent& event) {
  if (trace_) trace_->write(trace_line(event));
  if (on_event) on_event(event);
}

bool SdlPlatform::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      display_.mark_dirty();
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: display_.mark_dirty(); return false;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      typed_.clear();
      if (reader_.handle(event, typed_) == WindowCommand::ToggleFullscreen) {
        display_.toggle_fullscreen();
        return false;
      }
      for (const Key key : typed_) {
        if (!player_) kit_.push_key(key);
        else stopped_ |= key == Key{27, 0} || key == Key{3, 0};  // Esc, Ctrl-C
      }
      return !typed_.empty() && !(event.type == SDL_KEYDOWN && event.key.repeat);
    }
    default: return false;
  }
}

void SdlPlatform::pump(int timeout_ms) {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    pressed_ |= handle(event);
    any = true;
  }
  if (any || timeout_ms == 0 || closed_) return;
  // Sleep until an event comes, or the timeout; -1 waits for an event alone.
  if (timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms)) {
    pressed_ |= handle(event);
    while (SDL_PollEvent(&event)) pressed_ |= handle(event);
  }
}

// How long a wait of the game may sleep when no event comes. A wait for a key needs no
// timer at all: the sound device runs the tick itself, the tick on the clock catches up on
// waking, and the test clock stands still while the game waits for a key. Other waits (the
// pauses, a full note queue) look at the clock every hundredth of a second; with the test
// clock they do not sleep, since its time runs only as the game goes.
int SdlPlatform::wait_timeout_ms() const {
  if (kit_.waiting_for_key()) return -1;
  return kit_.testing() ? 0 : clock_wait_ms;
}

// A watched script: the frame stays while real time catches up with the script's, then
// its time passes and its lines are taken.
void SdlPlatform::watch_idle() {
  for (int ms = player_->wait_ms(); ms > 0 && !closed_ && !stopped_; ms = player_->wait_ms()) pump(ms);
  pump(0);
  if (closed_) throw StopRun{0, "closed", {}};
  if (stopped_) throw StopRun{0, "stopped", {}};
  player_->pass_time();
  player_->take_lines();
  if (on_idle) on_idle();
  if (player_->ended()) throw StopRun{0, "script-ended", {}};
}

void SdlPlatform::idle() {
  display_.show(screen_);
  if (player_) return watch_idle();
  kit_.at_wait();
  if (on_idle) on_idle();
  pump(wait_timeout_ms());
  kit_.run_real_ticks();
  if (closed_) throw StopRun{0, "closed", {}};
}

void SdlPlatform::show_until_dismissed() {
  // Keys typed before the final screen appeared do not dismiss it.
  kit_.keys().clear();
  pressed_ = false;
  while (!closed_ && !pressed_) {
    display_.show(screen_);
    if (on_idle) on_idle();
    pump(-1);
  }
}

namespace {

// A service error's message, on the last row of whatever the screen shows.
void show_error(Screen& screen, const std::string& message) {
  try {
    screen.locate(Screen::text_rows, 1);
    screen.print_text(message.substr(0, static_cast<std::size_t>(screen.text_columns() - 1)), Separator::Semicolon);
  } catch (const ServiceError&) {
  }
}

}  // namespace

}  // namespace kalvorinth::sdl

namespace kalvorinth {

bool window_available() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const auto set = [](const char* v) { return v && *v; };
  if (!set(driver) && !set(x) && !set(wayland)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

int run_window(const Options& options) {
  using namespace kalvorinth::sdl;
  std::optional<Script> watch;
  if (!options.replay.empty()) {
    std::string error;
    int status = 0;
    if (!load_script(options.replay, watch.emplace(), error, status)) {
      std::cerr << "kalvorinth: " << error << "\n";
      return status;
    }
  }
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "kalvorinth: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  TraceFile trace;
  RecordingFile recorder;
  std::string error;
  if (!trace.open(options.trace, error) ||
      (!options.record.empty() && !recorder.open(options.record, "the window", error))) {
    std::cerr << "kalvorinth: " << error << "\n";
    SDL_Quit();
    return 1;
  }
  Screen screen;
  MusicPlayer music;
  GameOutcome outcome;
  bool closed = false;
  try {
    WindowDisplay display({options.fullscreen, options.scale,
                           options.integer_scale ? ScaleMode::Integer : ScaleMode::SharpBilinear});
    SpeakerOut speaker(music, {options.mute, options.volume});
    SdlPlatform platform(screen, display, music, speaker, options.test_clock, &trace, &recorder, std::move(watch));
    SDL_StartTextInput();
    outcome = run_game(screen, music, platform, speaker.tone());
    // The game is over: its tune stops at once.
    speaker.close();
    recorder.finish(outcome);
    trace.finish(outcome);
    if (outcome.status != 0 && !outcome.message.empty()) show_error(screen, outcome.message);
    if (!platform.closed() && !platform.stopped()) platform.show_until_dismissed();
    closed = outcome.reason == "closed";
  } catch (const DisplayError& error) {
    std::cerr << "kalvorinth: " << error.what() << "\n";
    SDL_Quit();
    return 1;
  }
  SDL_Quit();
  // The last words stay in the terminal that started the game.
  const bool echo = !closed && isatty(STDOUT_FILENO);
  return report_game_end(outcome, screen, echo ? TextEcho::Print : TextEcho::Skip, std::cout, std::cerr);
}

}  // namespace kalvorinth
