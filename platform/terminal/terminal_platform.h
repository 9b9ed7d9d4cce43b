// SPDX-License-Identifier: MIT
#pragma once
// The terminal back-end: keys from the raw-mode terminal, the picture drawn in the form
// the terminal can show, and no speaker: the note queue's tick runs silently on the kit's
// clock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/platform_kit.h"
#include "platform/kit/recorder.h"
#include "platform/kit/script_player.h"
#include "platform/kit/trace.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/tty.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class TerminalPlatform final : public Platform, public ToneGenerator {
 public:
  // How long an Esc waits for the rest of an escape sequence.
  static constexpr int escape_wait_ms = 50;

  // A recorder writes the game down; a script to watch (--replay) plays instead of the
  // player's keys, on the test clock from the start of a replay, and only Esc or Ctrl-C
  // of the player's keys reach it: they stop the watching.
  TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                   std::optional<long long> test_clock, TraceFile& trace, Recorder* recorder = nullptr,
                   std::optional<Script> watch = std::nullopt);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override { trace_.write(trace_line(event)); }
  // No speaker: the entries are taken at their ticks, on the game's thread, and make no
  // sound; the trace has them.
  void start_entry(const QueueEntry& entry) override { trace_.write(trace_line(kit_.ticks_done(), entry)); }
  void silence() override {}

  // Writes the frame when the screen changed since the last one, or the terminal did.
  void present();
  // Bytes the terminal sent before the game began (typed while it was asked about itself).
  void feed_early_input(std::string_view bytes);
  // The bytes of the last frame written, for measurements.
  std::size_t last_frame_bytes() const { return last_frame_bytes_; }

 private:
  using Steady = std::chrono::steady_clock;

  void check_stop();
  // Ctrl-Z or SIGTSTP: the terminal put back and the program stopped; on SIGCONT the
  // terminal is entered again and the picture drawn anew.
  void check_suspend();
  void wait_for_input(int timeout_ms);
  void watch_idle();
  void take_parsed_keys();

  Screen& screen_;
  Tty& tty_;
  TerminalPainter& painter_;
  TraceFile& trace_;
  PlatformKit kit_;
  std::optional<ScriptPlayer> player_;
  bool stopped_ = false;  // the player stopped the watching
  KeyParser parser_;
  Steady::time_point escape_deadline_{};

  std::uint64_t presented_version_ = ~std::uint64_t{0};
  bool repaint_ = true;
  std::string frame_;
  std::size_t last_frame_bytes_ = 0;
};

}  // namespace kalvorinth
