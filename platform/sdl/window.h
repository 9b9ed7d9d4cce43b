// SPDX-License-Identifier: MIT
#pragma once
// The window back-end: the game's platform over an SDL window, its keyboard and its
// speaker (the kit's sound device). It presents the frame when the screen changed and
// sleeps until the next event or for as long as the kit's wait plan says.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/kit/game_loop.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/audio/speaker_out.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

class SdlPlatform final : public GameLoop {
 public:
  // run: the outputs, the recorder and a script to watch, which plays on the test clock
  // from the start of a replay.
  SdlPlatform(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
              std::optional<long long> test_clock, Run run = {});

  // After the game: shows the final screen until the window is closed or a key is
  // pressed.
  void show_until_dismissed();
  bool closed() const { return closed_; }
  // Whether the sound system's own reason is said where no device is found (--verbose).
  void set_verbose(bool verbose) { verbose_ = verbose; }
  // The question's description (--describe) in the window's title, where a screen reader
  // reads it; the plain title once it no longer stands.
  void show_description(const std::string& text) override;

 private:
  void show() override;
  // Takes every waiting event; when none waits, first sleeps until one comes or ms
  // passes (WaitPlan::until_input: no timeout; 0: no sleep).
  void sleep(int ms) override;
  void check_stop() override;
  // Said at once, on the terminal that started the game.
  void sound_missing(const std::string& why) override;

  // Takes one event; returns whether it was a key press (not a repeat).
  bool handle(const SDL_Event& event);

  Screen& screen_;
  WindowDisplay& display_;
  KeyReader reader_;
  std::deque<Key> typed_;  // what one event typed, on its way into the kit's buffer
  bool closed_ = false;
  bool pressed_ = false;
  bool verbose_ = false;
};

}  // namespace kalvorinth::sdl
