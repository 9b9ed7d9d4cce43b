// SPDX-License-Identifier: MIT
#include "platform/sdl/window.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/kit/process.h"
#include "platform/kit/run.h"
#include "platform/kit/sound_device.h"
#include "platform/options.h"
#include "platform/audio/sdl_library.h"
#include "platform/audio/system.h"
#include "platform/sdl/kept_settings.h"
#include "platform/sdl/x11_watch.h"
#include "services/error.h"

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
  if (std::string error; !sdl::sdl_ready(error)) {
    why = where + error;
    return false;
  }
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

namespace {

// A failure's message, on the last row of whatever the screen shows.
void show_error(Screen& screen, const std::string& message) {
  try {
    screen.locate(Screen::text_rows, 1);
    screen.print_text(message.substr(0, static_cast<std::size_t>(screen.text_columns() - 1)), Separator::Semicolon);
  } catch (const ServiceError&) {
  }
}

}  // namespace

namespace sdl {

std::optional<Refusal> WindowSurface::prepare(const Options&, const Script*) {
  std::string why;
  if (!start_video(why)) return Refusal{1, why};
  // SDL takes SIGINT and SIGTERM as a close; the other signals that ask a run to stop
  // end the window as SIGTERM does (platform/kit/process.h).
  signals_.emplace(StopNote::AsSigterm);
  return std::nullopt;
}

SurfaceParts WindowSurface::open(Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening) {
  screen_ = &screen;
  verbose_ = options.verbose;
  const KeptSettings& kept = kept_.emplace(options);
  display_ = &own_display_.emplace(kept.display());
  kept_->opened(*display_);
  // Its search is not waited for at the end: a sound server that never answers would
  // hold the window some 30 s after the game.
  SpeakerSettings speaker = kept.speaker(SpeakerOpening::OnRequest);
  speaker.search_at_close = SearchAtClose::LeftBehind;
  speaker_ = std::make_unique<SpeakerOut>(music, speaker);
  SDL_StartTextInput();
  if (opening.watching) set_title(watching_a_recording);
  return {.sound = &*speaker_};
}

void WindowSurface::handle(const SDL_Event& event, LoopSide& loop) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      display_->mark_dirty();
      return;
    case SDL_SYSWMEVENT: closed_ |= display_->destroyed_by(event); return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: display_->mark_dirty(); return;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      typed_.clear();
      if (reader_.handle(event, typed_) == WindowCommand::ToggleFullscreen) {
        display_->toggle_fullscreen();
        return;
      }
      // A key the system repeats goes to the game, but dismisses no held last screen.
      const auto press = event.type == SDL_KEYDOWN && event.key.repeat ? LoopSide::Press::Repeat : LoopSide::Press::New;
      for (const Key key : typed_) loop.typed(key, press);
      return;
    }
    default: return;
  }
}

void WindowSurface::sleep(int ms, LoopSide& loop) {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    handle(event, loop);
    any = true;
  }
  if (any || ms == 0 || closed_) return;
  // Sleep until an event comes, or the timeout.
  const int got = ms == WaitPlan::until_input ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms);
  if (got != 0) {
    handle(event, loop);
    while (SDL_PollEvent(&event)) handle(event, loop);
  }
}

void WindowSurface::sound_missing(const std::string& why) {
  report(no_sound_line(why, verbose_, NoSoundSaid::WhilePlaying));
}

void WindowSurface::show_description(const std::string& text) {
  SDL_SetWindowTitle(display_->window(), text.empty() ? "Kalvorinth" : ("Kalvorinth: " + text).c_str());
}

std::optional<GameOutcome> WindowSurface::stopped() {
  if (closed_) return GameOutcome{GameEnd::Closed, 0, {}};
  return std::nullopt;
}

void WindowSurface::show(LoopSide&) { display_->show(*screen_); }

void WindowSurface::ending(Screen& screen, const GameOutcome& outcome, std::string_view note) {
  if (outcome.status != 0 && !outcome.message.empty()) show_error(screen, outcome.message);
  if (!note.empty()) set_title(note);
}

void WindowSurface::close() {
  if (kept_ && own_display_) kept_->closing(*own_display_);
  if (speaker_) {
    speaker_->close();
    // Its search goes on with the program's last steps: it is kept for them, and SDL,
    // which it is inside, is not stopped under it.
    if (speaker_->left_behind()) search_left_behind_ = speaker_.release() != nullptr;
  }
  speaker_.reset();
  own_display_.reset();
  display_ = nullptr;
  if (std::string error; !search_left_behind_ && sdl_ready(error)) SDL_Quit();
  signals_.reset();
}

TextEcho WindowSurface::echo(const GameOutcome& outcome) const {
  return outcome.end != GameEnd::Closed && output_is_terminal() ? TextEcho::Print : TextEcho::Skip;
}

void WindowSurface::set_title(std::string_view words) {
  SDL_SetWindowTitle(display_->window(), ("Kalvorinth: " + std::string(words)).c_str());
}

}  // namespace sdl

int run_window(const Options& options) {
  sdl::WindowSurface surface;
  const int status = run_surface(surface, options);
  // A sound search left going on is not waited for, and the program's objects are not
  // ended under it.
  if (surface.search_left_behind()) end_now(status);
  return status;
}

}  // namespace kalvorinth
