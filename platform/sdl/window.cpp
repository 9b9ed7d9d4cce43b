// SPDX-License-Identifier: MIT
#include "platform/sdl/window.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/options.h"
#include "quiz/program.h"
#include "services/error.h"

namespace kalvorinth::sdl {

ClockReading TimeOfDay::read() const {
  ClockReading r;
  if (fixed_) return clock_reading(*fixed_);
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  r.hours = local.tm_hour;
  r.minutes = local.tm_min;
  r.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  r.hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10);
  if (r.hundredths < 0 || r.hundredths > 99) r.hundredths = 0;
  return r;
}

void TimeOfDay::pass(std::chrono::nanoseconds spent) {
  if (!fixed_) return;
  constexpr std::chrono::nanoseconds hundredth{10'000'000};
  carried_ += spent;
  const long long whole = carried_ / hundredth;
  carried_ -= whole * hundredth;
  fixed_ = (*fixed_ + whole) % (24LL * 3600 * 100);
}

SdlPlatform::SdlPlatform(Screen& screen, WindowDisplay& display, SpeakerOut& speaker, TimeOfDay clock)
    : screen_(screen), display_(display), speaker_(speaker), clock_(clock) {}

std::optional<Key> SdlPlatform::take_key() {
  last_call_ = LastCall::KeyPoll;
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

ClockReading SdlPlatform::read_clock() {
  last_call_ = LastCall::ClockRead;
  return clock_.read();
}

void SdlPlatform::record(const GameEvent& event) {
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
      const std::size_t before = keys_.size();
      if (reader_.handle(event, keys_) == WindowCommand::ToggleFullscreen) {
        display_.toggle_fullscreen();
        return false;
      }
      return keys_.size() > before && !(event.type == SDL_KEYDOWN && event.key.repeat);
    }
    default: return false;
  }
}

void SdlPlatform::pump(bool wait) {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    pressed_ |= handle(event);
    any = true;
  }
  if (any || !wait || closed_) return;
  // Sleep until an event comes or the next frame is due.
  const auto next_frame = last_idle_ + frame_period;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_frame - std::chrono::steady_clock::now());
  const int timeout = static_cast<int>(std::max<long long>(1, left.count()));
  if (SDL_WaitEventTimeout(&event, timeout)) {
    pressed_ |= handle(event);
    while (SDL_PollEvent(&event)) pressed_ |= handle(event);
  }
}

void SdlPlatform::idle() {
  const bool pausing = last_call_ == LastCall::ClockRead;
  display_.show(screen_);
  speaker_.run_clock_ticks();
  if (on_idle) on_idle();
  pump(true);
  const auto now = std::chrono::steady_clock::now();
  if (pausing) clock_.pass(now - last_idle_);
  last_idle_ = now;
  last_call_ = LastCall::Other;
  if (closed_) throw StopRun{0, "closed"};
}

void SdlPlatform::show_until_dismissed() {
  // Keys typed before the final screen appeared do not dismiss it.
  keys_.clear();
  pressed_ = false;
  while (!closed_ && !pressed_) {
    display_.show(screen_);
    if (on_idle) on_idle();
    pump(true);
    last_idle_ = std::chrono::steady_clock::now();
  }
}

void print_text_screen(const Screen& screen, std::ostream& out) {
  int last = Screen::text_rows;
  while (last > 0 && screen.text_row(last).empty()) --last;
  for (int row = 1; row <= last; ++row) out << screen.text_row(row) << '\n';
  out.flush();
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

TimeOfDay clock_from_environment() {
  const char* fixed = std::getenv("KALVORINTH_FIXED_CLOCK");
  if (!fixed || !*fixed) return TimeOfDay{};
  if (const auto t = parse_time_of_day(fixed)) return TimeOfDay{*t};
  std::cerr << "kalvorinth: KALVORINTH_FIXED_CLOCK is not a time HH:MM:SS or HH:MM:SS.CC; using the real clock\n";
  return TimeOfDay{};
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
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "kalvorinth: cannot open a window: " << SDL_GetError() << "\n";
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
    SdlPlatform platform(screen, display, speaker, clock_from_environment());
    SDL_StartTextInput();
    outcome = run_game(screen, music, platform, speaker.tone());
    // The game is over: its tune stops at once.
    speaker.close();
    if (outcome.status != 0 && !outcome.message.empty()) {
      std::cerr << "kalvorinth: " << outcome.message << "\n";
      show_error(screen, outcome.message);
    }
    if (!platform.closed()) platform.show_until_dismissed();
    closed = outcome.reason == "closed";
  } catch (const DisplayError& error) {
    std::cerr << "kalvorinth: " << error.message << "\n";
    SDL_Quit();
    return 1;
  }
  SDL_Quit();
  // The last words stay in the terminal that started the game.
  if (!closed && screen.mode() == ScreenMode::Text && isatty(STDOUT_FILENO)) print_text_screen(screen, std::cout);
  return outcome.status;
}

}  // namespace kalvorinth
