// SPDX-License-Identifier: MIT
#pragma once
// The terminal back-end: keys from the raw-mode terminal, the time of day from the
// system's clock, the picture drawn with half blocks, and the note queue's tick run
// from the real clock with no speaker behind it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/tty.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// A testing aid, KALVORINTH_FIXED_CLOCK=HH:MM:SS.CC: the time of day starts there and
// runs as in a headless replay, one hundredth at each wait of the game and only one for
// each wait for a key, with no sleeping in the pauses. The region picks then depend on
// the keys alone, and a run matches the headless replay of the same keys.

class TerminalPlatform final : public Platform, public ToneGenerator {
 public:
  // How long an Esc waits for the rest of an escape sequence.
  static constexpr int escape_wait_ms = 50;

  TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                   std::optional<long long> fixed_clock);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  // No speaker: the entries are taken at their ticks and make no sound.
  void start_entry(const QueueEntry&) override {}
  void silence() override {}

  // Writes the frame when the screen changed since the last one, or the terminal did.
  void present();
  // The bytes of the last frame written, for measurements.
  std::size_t last_frame_bytes() const { return last_frame_bytes_; }

 private:
  using Steady = std::chrono::steady_clock;

  void check_stop();
  void run_real_ticks();
  void advance_fixed_clock();
  void wait_for_input(int timeout_ms);

  Screen& screen_;
  MusicPlayer& music_;
  Tty& tty_;
  TerminalPainter& painter_;
  std::optional<long long> fixed_clock_;  // hundredths since midnight

  std::deque<Key> buffer_;
  KeyParser parser_;
  Steady::time_point escape_deadline_{};
  bool waiting_for_key_ = false;
  bool key_wait_counted_ = false;

  Steady::time_point start_ = Steady::now();
  TickCounter ticks_;
  long long fixed_elapsed_ = 0;  // hundredths since start-up, with the fixed clock

  std::uint64_t presented_version_ = ~std::uint64_t{0};
  bool repaint_ = true;
  std::string frame_;
  std::size_t last_frame_bytes_ = 0;
};

}  // namespace kalvorinth
