// SPDX-License-Identifier: MIT
#pragma once
// The terminal back-end: keys from the raw-mode terminal, the picture drawn in the form
// the terminal can show, and the window's speaker where the build has it (the kit's sound
// device); without a device the note queue's tick runs silently on the kit's clock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/game_loop.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/tty.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class TerminalPlatform final : public GameLoop, public ToneGenerator {
 public:
  // How long an Esc waits for the rest of an escape sequence.
  static constexpr int escape_wait_ms = 50;
  // A wait until input wakes for the key itself, a signal or a resize; this timeout only
  // bounds how long a missed wake-up could last.
  static constexpr int key_wait_ms = 500;

  // run: the outputs, the recorder and a script to watch, which plays on the test clock
  // from the start of a replay.
  TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter,
                   std::optional<long long> test_clock, Run run);

  // The entries the kit's tick takes, on the game's thread: the trace has them, and the
  // speaker sounds them (a speaker whose device runs the tick itself takes its own).
  void start_entry(const QueueEntry& entry) override {
    tone_started(entry);
    if (speaker_tone_) speaker_tone_->start_entry(entry);
  }
  void silence() override {
    tone_silenced();
    if (speaker_tone_) speaker_tone_->silence();
  }
  // The speaker, sought once the first frame is out (platform/kit/sound_device.h).
  void use_speaker(SoundDevice& device, ToneGenerator& tone) {
    use_sound_device(device);
    speaker_tone_ = &tone;
  }
  // Why no sound device plays, once it was sought and none found: said on leaving the
  // terminal, not over the picture.
  const std::string& sound_missing() const { return sound_missing_; }

  // Writes the frame when the screen changed since the last one, or the terminal did.
  void present();
  // Bytes the terminal sent before the game began (typed while it was asked about itself).
  void feed_early_input(std::string_view bytes);
  // The bytes of the last frame written, for measurements.
  std::size_t last_frame_bytes() const { return last_frame_bytes_; }

 private:
  using Steady = std::chrono::steady_clock;

  void show() override {
    check_suspend();
    present();
  }
  void sleep(int ms) override { wait_for_input(ms == WaitPlan::until_input ? key_wait_ms : ms); }
  void check_stop() override;
  // A signal that came after the game's last wait still ends the run as that signal.
  void game_over(GameOutcome& outcome) override;
  void sound_missing(const std::string& why) override { sound_missing_ = why; }

  // Ctrl-Z or SIGTSTP: the terminal put back and the program stopped; on SIGCONT the
  // terminal is entered again and the picture drawn anew.
  void check_suspend();
  void wait_for_input(int timeout_ms);
  void take_parsed_keys();

  Screen& screen_;
  Tty& tty_;
  TerminalPainter& painter_;
  KeyParser parser_;
  Steady::time_point escape_deadline_{};

  std::uint64_t presented_version_ = ~std::uint64_t{0};
  bool repaint_ = true;
  std::string frame_;
  std::size_t last_frame_bytes_ = 0;
  ToneGenerator* speaker_tone_ = nullptr;
  std::string sound_missing_;
};

}  // namespace kalvorinth
