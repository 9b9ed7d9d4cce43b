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

// Leaves the terminal as it was found: what the painter keeps on it let go, then the
// modes and the screen (Tty::leave()). Does nothing once it is left.
void leave_terminal(Tty& tty, TerminalPainter& painter);

class TerminalPlatform final : public GameLoop, public ToneGenerator {
 public:
  // parser: what the terminal sent while it was asked about itself (keys typed then, and
  // answers still to come). run: the outputs, the recorder and a script to watch, which
  // plays on the test clock from the start of a replay.
  TerminalPlatform(Screen& screen, MusicPlayer& music, Tty& tty, TerminalPainter& painter, KeyParser parser,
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

  // The questions the terminal was asked at start (probe.h): one that shows pixels is
  // asked its sizes again whenever it changes size, so the picture follows the window.
  void set_questions(std::string_view asked) { asked_ = asked; }
  // Writes the frame when the screen changed since the last one, or the terminal did.
  void present();
  // The bytes of the last frame written, for measurements.
  std::size_t last_frame_bytes() const { return last_frame_bytes_; }
  // After the game: the last frame stays, with the note on a row beside it where the
  // terminal has one, until a key, Ctrl-C, a signal that ends the program or a hang-up.
  void hold(std::string_view note);
  // The question's description (--describe) on the row beside the picture, where the
  // terminal has one to spare.
  void show_description(const std::string& text) override;

 private:
  using Steady = std::chrono::steady_clock;

  void show() override {
    check_suspend();
    present();
  }
  // A wait until input sleeps without a timeout: a key, a signal or a resize wakes it.
  void sleep(int ms) override { wait_for_input(ms); }
  void check_stop() override;
  // A signal that came after the game's last wait still ends the run as that signal. The
  // terminal is left here, before the sound device closes and the outputs are finished,
  // which may wait (a sound server that never answers), unless the last screen is held.
  void game_over(GameOutcome& outcome) override;
  // Said on leaving the terminal (terminal.cpp), not over the picture.
  void sound_missing(const std::string&) override {}

  // Ctrl-Z or SIGTSTP: the terminal put back and the program stopped; on SIGCONT the
  // terminal is entered again and the picture drawn anew.
  void check_suspend();
  // Sleeps until input, a signal or a resize, or at most timeout_ms (WaitPlan::until_input:
  // no timeout but a pending escape sequence's).
  void wait_for_input(int timeout_ms);
  // The keys read so far to the game, and answers that came late to the painter.
  void take_parsed_input();
  // After a resize: the sizes asked again and their answers waited for (as at start), so
  // the next frame is drawn at the new size once.
  void ask_sizes_again();

  Screen& screen_;
  Tty& tty_;
  TerminalPainter& painter_;
  KeyParser parser_;
  Steady::time_point escape_deadline_{};
  // Until then an answer still to come may be cut after its Esc (KeyParser::expect_answers).
  Steady::time_point answers_deadline_{};

  std::uint64_t keys_seen_ = 0;  // every key parsed, the game's or not
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  bool repaint_ = true;
  std::string frame_;
  std::size_t last_frame_bytes_ = 0;
  ToneGenerator* speaker_tone_ = nullptr;
  std::string_view asked_;
};

}  // namespace kalvorinth
