// SPDX-License-Identifier: MIT
#pragma once
// The window back-end: the game's Platform over an SDL window, its keyboard and its
// speaker. idle() presents the frame when the screen changed, lets the kit move its clock
// and tick, and sleeps until the next event, or while the game watches the clock until the
// next hundredth of a second.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/kit/platform_kit.h"
#include "platform/kit/recorder.h"
#include "platform/kit/script_player.h"
#include "platform/kit/trace.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/speaker_out.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

class SdlPlatform final : public Platform {
 public:
  // How often a wait on the clock (a pause, a full note queue) looks at it.
  static constexpr int clock_wait_ms = 10;
  // How often a wait for a key looks for the end of a tune that plays on the device.
  static constexpr int tune_end_check_ms = 250;

  // A recorder writes the game down; a script to watch (--replay) plays instead of the
  // player's keys, on the test clock from the start of a replay, and only Esc or Ctrl-C
  // of the player's keys reach it: they stop the watching.
  SdlPlatform(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
              std::optional<long long> test_clock, TraceFile* trace = nullptr, Recorder* recorder = nullptr,
              std::optional<Script> watch = std::nullopt);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;

  // After the game: shows the final screen until the window is closed or a key is
  // pressed.
  void show_until_dismissed();
  bool closed() const { return closed_; }
  bool stopped() const { return stopped_; }
  bool waiting_for_key() const { return kit_.waiting_for_key(); }
  std::size_t keys_waiting() { return kit_.keys().size(); }

  // For tests: called in every idle() once the frame is shown, and at every event the
  // game reports.
  std::function<void()> on_idle;
  std::function<void(const GameEvent&)> on_event;

 private:
  // Takes one event; returns whether it was a key press (not a repeat).
  bool handle(const SDL_Event& event);
  // Takes every waiting event; when none waits, first sleeps until one comes or
  // timeout_ms passes (-1: no timeout; 0: no sleep).
  void pump(int timeout_ms);
  int wait_timeout_ms() const;
  // The tick goes to the speaker's device if it has one, or runs on the clock.
  void follow_speaker();
  void watch_idle();

  Screen& screen_;
  WindowDisplay& display_;
  SpeakerOut& speaker_;
  TraceFile* trace_;
  PlatformKit kit_;
  std::optional<ScriptPlayer> player_;
  KeyReader reader_;
  std::deque<Key> typed_;  // what one event typed, on its way into the kit's buffer
  bool closed_ = false;
  bool pressed_ = false;
  bool first_frame_shown_ = false;
  bool stopped_ = false;  // the player stopped the watching
};


}  // namespace kalvorinth::sdl
