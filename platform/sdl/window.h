// SPDX-License-Identifier: MIT
#pragma once
// The window back-end: a Surface (platform/kit/surface.h) over an SDL window, its keyboard
// and the speaker it shares with the terminal (platform/audio). It presents the frame when
// the screen changed and sleeps until the next event or for as long as the kit's wait
// plan says; the last screen of every game stays until a key.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/speaker_out.h"
#include "platform/kit/game_loop.h"
#include "platform/kit/process.h"
#include "platform/kit/surface.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/kept_settings.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

class WindowSurface final : public Surface {
 public:
  // The run's: the display and the speaker are made at open().
  WindowSurface() = default;
  // A game in a display made outside a run (tests, benchmarks).
  WindowSurface(Screen& screen, WindowDisplay& display) : screen_(&screen), display_(&display) {}

  std::string_view name() const override { return "the window"; }
  // A watched script (--replay).
  Pace script_pace() const override { return Pace::Watched; }
  std::optional<Refusal> prepare(const Options& options, const Script* script) override;
  SurfaceParts open(Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening) override;
  std::optional<GameOutcome> stopped() override;
  void show(LoopSide& loop) override;
  // Said at once, on the terminal that started the game; the sound system's own reason
  // with --verbose.
  void sound_missing(const std::string& why) override;
  // The question's description (--describe) in the window's title, where a screen reader
  // reads it; the plain title once it no longer stands.
  void show_description(const std::string& text) override;
  // Takes every waiting event; when none waits, first sleeps until one comes or ms
  // passes (WaitPlan::until_input: no timeout; 0: no sleep).
  void sleep(int ms, LoopSide& loop) override;
  LastScreen last_screen() const override { return LastScreen::Always; }
  // A failure's message on the last row; the note in the title.
  void ending(Screen& screen, const GameOutcome& outcome, std::string_view note) override;
  void close() override;
  // The last words stay in the terminal that started the game, unless the window was
  // closed.
  TextEcho echo(const GameOutcome& outcome) const override;

  bool closed() const { return closed_; }
  // Whether the speaker's search was left going on (it is kept until the program ends).
  bool search_left_behind() const { return search_left_behind_; }

 private:
  // Takes one event, its keys into loop.
  void handle(const SDL_Event& event, LoopSide& loop);
  void set_title(std::string_view words);

  Screen* screen_ = nullptr;
  WindowDisplay* display_ = nullptr;
  std::optional<KeptSettings> kept_;
  std::optional<WindowDisplay> own_display_;
  std::unique_ptr<SpeakerOut> speaker_;
  std::optional<StopSignals> signals_;
  bool search_left_behind_ = false;
  KeyReader reader_;
  std::deque<Key> typed_;  // what one event typed, on its way into the loop
  bool closed_ = false;
  bool verbose_ = false;
};

namespace window_detail {
// The surface, made before the loop that holds it.
struct OwnSurface {
  OwnSurface(Screen& screen, WindowDisplay& display) : own_surface(screen, display) {}
  WindowSurface own_surface;
};
}  // namespace window_detail

// A game in a window ready to play outside a run (tests, benchmarks): the surface over
// display and the loop over it, with speaker as its sound device.
class WindowGame final : private window_detail::OwnSurface, public GameLoop {
 public:
  WindowGame(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
             std::optional<long long> test_clock)
      : OwnSurface(screen, display), GameLoop(own_surface, music, {.surface = {.sound = &speaker}, .test_clock = test_clock}) {}

  bool closed() const { return own_surface.closed(); }
};

}  // namespace kalvorinth::sdl
