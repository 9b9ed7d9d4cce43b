// SPDX-License-Identifier: MIT
#pragma once
// The window back-end: the game's Platform over an SDL window, its keyboard and its
// speaker. idle() presents the frame when the screen changed, lets the kit move its clock
// and tick, and sleeps until the next event or the next frame.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/kit/platform_kit.h"
#include "platform/kit/trace.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/speaker_out.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

class SdlPlatform final : public Platform {
 public:
  static constexpr std::chrono::microseconds frame_period{16'667};

  SdlPlatform(Screen& screen, WindowDisplay& display, MusicPlayer& music, SpeakerOut& speaker,
              std::optional<long long> test_clock, TraceFile* trace = nullptr);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;

  // After the game: shows the final screen until the window is closed or a key is
  // pressed.
  void show_until_dismissed();
  bool closed() const { return closed_; }
  bool waiting_for_key() const { return kit_.waiting_for_key(); }
  std::size_t keys_waiting() { return kit_.keys().size(); }

  // For tests: called in every idle() once the frame is shown, and at every event the
  // game reports.
  std::function<void()> on_idle;
  std::function<void(const GameEvent&)> on_event;

 private:
  // Takes one event; returns whether it was a key press (not a repeat).
  bool handle(const SDL_Event& event);
  // Takes every waiting event, waiting first up to the next frame when none waits.
  void pump(bool wait);
  // The tick goes to the speaker's device if it has one, or runs on the clock.
  void follow_speaker();

  Screen& screen_;
  WindowDisplay& display_;
  SpeakerOut& speaker_;
  TraceFile* trace_;
  PlatformKit kit_;
  KeyReader reader_;
  std::deque<Key> typed_;  // what one event typed, on its way into the kit's buffer
  bool closed_ = false;
  bool pressed_ = false;
  bool first_frame_shown_ = false;
  std::chrono::steady_clock::time_point last_idle_ = std::chrono::steady_clock::now();
};


}  // namespace kalvorinth::sdl
