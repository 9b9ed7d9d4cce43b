// SPDX-License-Identifier: MIT
#pragma once
// The window back-end: the game's Platform over an SDL window, its keyboard and its
// speaker. idle() presents the frame when the screen changed, runs the clock's ticks
// when there is no sound device, and sleeps until the next event or the next frame.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/sdl/display.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/speaker_out.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

// The time of day: the system's local time, or, as a testing aid, a fixed start
// (KALVORINTH_FIXED_CLOCK=HH:MM:SS.CC or HH:MM:SS) that moves only while the game pauses on the
// clock, so that the seconds read at every key, and with them the regions asked, are the
// same in every run.
class TimeOfDay {
 public:
  TimeOfDay() = default;
  explicit TimeOfDay(long long fixed_hundredths) : fixed_(fixed_hundredths) {}

  ClockReading read() const;
  bool fixed() const { return fixed_.has_value(); }
  // A fixed clock moves on by real time spent in a pause.
  void pass(std::chrono::nanoseconds spent);

 private:
  std::optional<long long> fixed_;
  std::chrono::nanoseconds carried_{0};
};

class SdlPlatform final : public Platform {
 public:
  static constexpr std::chrono::microseconds frame_period{16'667};

  SdlPlatform(Screen& screen, WindowDisplay& display, SpeakerOut& speaker, TimeOfDay clock);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;

  // After the game: shows the final screen until the window is closed or a key is
  // pressed.
  void show_until_dismissed();
  bool closed() const { return closed_; }
  bool waiting_for_key() const { return last_call_ == LastCall::KeyPoll; }
  std::size_t keys_waiting() const { return keys_.size(); }

  // For tests: called in every idle() once the frame is shown, and at every event the
  // game reports.
  std::function<void()> on_idle;
  std::function<void(const GameEvent&)> on_event;

 private:
  enum class LastCall : unsigned char { Other, KeyPoll, ClockRead };
  // Takes one event; returns whether it was a key press (not a repeat).
  bool handle(const SDL_Event& event);
  // Takes every waiting event, waiting first up to the next frame when none waits.
  void pump(bool wait);

  Screen& screen_;
  WindowDisplay& display_;
  SpeakerOut& speaker_;
  TimeOfDay clock_;
  KeyReader reader_;
  std::deque<Key> keys_;
  bool closed_ = false;
  bool pressed_ = false;
  LastCall last_call_ = LastCall::Other;
  std::chrono::steady_clock::time_point last_idle_ = std::chrono::steady_clock::now();
};

// Writes the final text screen to standard output, row by row, for a terminal that
// started the game.
void print_text_screen(const Screen& screen, std::ostream& out);

}  // namespace kalvorinth::sdl
