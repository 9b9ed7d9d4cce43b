// SPDX-License-Identifier: MIT
#include "platform/sdl/window.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/kit/game_end.h"
#include "platform/options.h"
#include "platform/sdl/system.h"
#include "platform/sdl/x11_watch.h"
#include "quiz/program.h"
#include "services/error.h"

namespace kalvorinth::sdl {

SdlPlatform::SdlPlatform(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
                         std::optional<long long> test_clock, TraceFile* trace, Recorder* recorder,
                         std::optional<Script> watch)
    : screen_(screen),
      display_(display),
      speaker_(speaker),
      trace_(trace),
      kit_(music, speaker.tone(), watch ? ScriptPlayer::start_of_run : test_clock) {
  if (watch) player_.emplace(kit_, std::move(*watch), Pace::Watched);
  kit_.set_recorder(recorder);
  follow_speaker();
}

void SdlPlatform::follow_speaker() {
  kit_.set_real_ticks(speaker_.has_device() ? RealTicks::ByDevice : RealTicks::OnClock);
  // With the test clock (a watched script runs on it too) the tick runs on it, as in a
  // headless replay, whether or not a device plays.
  if (kit_.testing()) speaker_.follow_ticks();
  if (speaker_.has_device()) kit_.set_device_ticks([this] { return speaker_.ticks_run(); });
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
    case SDL_SYSWMEVENT: closed_ |= display_.destroyed_by(event); return false;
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
  // Sleep until an event comes, or the timeout; -1 waits for an event alone, and while no
  // tune plays the sound device sleeps too.
  const bool silent = timeout_ms < 0 && !kit_.music_playing();
  if (silent) speaker_.hold();
  const int got = timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms);
  if (silent) speaker_.release();
  if (got != 0) {
    pressed_ |= handle(event);
    while (SDL_PollEvent(&event)) pressed_ |= handle(event);
  }
}

// How long a wait of the game may sleep when no event comes. A wait for a key needs no
// timer at all: the sound device runs the tick itself (and, held still in silence, passes
// over that time on waking), the tick on the clock catches up on waking, and the test
// clock stands still while the game waits for a key. Only a tune on the device is looked
// at now and then, so that the device may sleep once it has ended. Other waits (the
// pauses, a full note queue) look at the clock every hundredth of a second; with the test
// clock they do not sleep, since its time runs only as the game goes.
int SdlPlatform::wait_timeout_ms() const {
  if (kit_.waiting_for_key()) {
    return speaker_.has_device() && !kit_.testing() && kit_.music_playing() ? tune_end_check_ms : -1;
  }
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
  if (player_->used_up() && player_->play_out_tune()) throw StopRun{0, "script-ended", {}};
}

void SdlPlatform::idle() {
  display_.show(screen_);
  if (!first_frame_shown_) {
    // The sound device is sought once the first frame is out (a speaker opened on
    // request); no tune plays before the game's first wait.
    first_frame_shown_ = true;
    speaker_.open();
    follow_speaker();
  }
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

namespace {

// SDL's video drivers that show nothing to anyone. SDL falls back on them by itself when
// no display answers; they are taken only when SDL_VIDEODRIVER names them.
bool shows_nothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// An environment variable that is set to something.
bool not_empty(const char* value) { return value != nullptr && *value != 0; }

// X11 and Wayland sessions name their display in the environment; on macOS and Windows
// SDL alone knows whether there is one.
#if defined(_WIN32) || defined(__APPLE__) || defined(__ANDROID__)
constexpr bool display_in_environment = false;
#else
constexpr bool display_in_environment = true;
#endif

// The displays the environment names, as "DISPLAY=:98"; empty when it names none.
std::string named_displays() {
  std::string names;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (!not_empty(value)) continue;
    if (!names.empty()) names += " or ";
    names += std::string(name) + "=" + value;
  }
  return names;
}

// Starts SDL's video on a driver that shows its windows to someone. Otherwise says why
// (as "cannot open a window on DISPLAY=:98: ...") and leaves video stopped.
bool start_video(std::string& why) {
  const std::string displays = named_displays();
  const std::string where = displays.empty() ? "cannot open a window: " : "cannot open a window on " + displays + ": ";
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl::take_x_errors();
  // The display libraries that fail write their own words to standard error; the line
  // below says it for them.
  bool started = false;
  sdl::without_stderr([&] { started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; });
  if (!started) {
    why = where + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (not_empty(std::getenv("SDL_VIDEODRIVER")) || !driver || !shows_nothing(driver)) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  why = where + (displays.empty() ? "no display is named (DISPLAY and WAYLAND_DISPLAY are unset)"
                                  : "no display server there accepts a connection");
  return false;
}

}  // namespace

bool window_available(std::string& why) {
  if (display_in_environment && !not_empty(std::getenv("SDL_VIDEODRIVER")) && named_displays().empty()) {
    why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
  }
  // Video stays started for run_window().
  return start_video(why);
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
  std::string why;
  if (!start_video(why)) {
    std::cerr << "kalvorinth: " << why << "\n";
    SDL_Quit();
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
    SpeakerOut speaker(music, {.mute = options.mute, .volume = options.volume, .opening = SpeakerOpening::OnRequest});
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
  const bool echo = !closed && output_is_terminal();
  return report_game_end(outcome, screen, echo ? TextEcho::Print : TextEcho::Skip, std::cout, std::cerr);
}

}  // namespace kalvorinth
