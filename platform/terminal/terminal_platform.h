// SPDX-License-Identifier: MIT
#pragma once
// The terminal back-end: a Surface (platform/kit/surface.h) over the raw-mode terminal,
// its keys, the picture drawn in the form the terminal can show, and the speaker it shares
// with the window (platform/audio) where the build has it; without a device the note
// queue's tick runs silently on the kit's clock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/process.h"
#include "platform/kit/surface.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/tty.h"
#include "services/music/music.h"
#include "services/screen/screen.h"
#ifdef KALVORINTH_TERMINAL_SOUND
#include "platform/audio/speaker_out.h"
#endif

namespace kalvorinth {

// Leaves the terminal as it was found: what the painter keeps on it let go, then the
// modes and the screen (Tty::leave()). Does nothing once it is left.
void leave_terminal(Tty& tty, TerminalPainter& painter);

// Entered once the outputs are made, left as it was at the end.
class TerminalSurface final : public Surface {
 public:
  std::string_view name() const override { return "the terminal"; }
  // A watched script (--replay).
  Pace script_pace() const override { return Pace::Watched; }
  std::optional<Refusal> prepare(const Options& options, const Script* script) override;
  SurfaceParts open(Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening) override;
  // Ctrl-C, a signal that ends the program, or a hang-up.
  std::optional<GameOutcome> stopped() override;
  // Writes the frame when the screen changed since the last one, or the terminal did;
  // Ctrl-Z or SIGTSTP first put the terminal back and stop the program.
  void show(LoopSide& loop) override;
  // A wait until input sleeps without a timeout: a key, a signal or a resize wakes it.
  void sleep(int ms, LoopSide& loop) override { wait_for_input(ms, loop); }
  // Keys typed while the terminal was asked about itself.
  void collect_keys(LoopSide& loop) override { take_parsed_input(loop); }
  // A signal that came after the game's last wait still ends the run as that signal. The
  // terminal is left here, before the sound device closes and the outputs are finished,
  // which may wait (a sound server that never answers), unless the last screen is held.
  void game_over(GameOutcome& outcome, const LoopSide& loop) override;
  // The question's description (--describe) on the row beside the picture, where the
  // terminal has one to spare.
  void show_description(const std::string& text) override;
  // The note on a row beside the held last screen, where the terminal has one.
  void ending(Screen& screen, const GameOutcome& outcome, std::string_view note) override;
  void close() override;
  // The last text screen is printed into the terminal, unless it went away.
  TextEcho echo(const GameOutcome&) const override { return gone_ ? TextEcho::Skip : TextEcho::Print; }

  // The bytes of the last frame written, for measurements.
  std::size_t last_frame_bytes() const { return last_frame_bytes_; }
  // Whether the speaker's search was left going on (it is kept until the program ends).
  bool search_left_behind() const { return search_left_behind_; }

 private:
  using Steady = std::chrono::steady_clock;

  // Ctrl-Z or SIGTSTP: the terminal put back and the program stopped; on SIGCONT the
  // terminal is entered again and the picture drawn anew.
  void check_suspend(LoopSide& loop);
  void present(LoopSide& loop);
  // Sleeps until input, a signal or a resize, or at most timeout_ms (WaitPlan::until_input:
  // no timeout but a pending escape sequence's).
  void wait_for_input(int timeout_ms, LoopSide& loop);
  // The keys read so far to the game, and answers that came late to the painter.
  void take_parsed_input(LoopSide& loop);
  // After a resize: the sizes asked again and their answers waited for (as at start), so
  // the next frame is drawn at the new size once.
  void ask_sizes_again(LoopSide& loop);

  Screen* screen_ = nullptr;
  std::optional<Tty> tty_;
  std::optional<TerminalPainter> painter_;
  KeyParser parser_;
  // From prepare() to close(): the signals that ask the run to stop (platform/kit/process.h).
  std::optional<StopSignals> signals_;
#ifdef KALVORINTH_TERMINAL_SOUND
  std::unique_ptr<sdl::SpeakerOut> speaker_;
#endif
  Steady::time_point escape_deadline_{};
  // Until then an answer still to come may be cut after its Esc (KeyParser::expect_answers).
  Steady::time_point answers_deadline_{};

  std::uint64_t presented_version_ = ~std::uint64_t{0};
  bool repaint_ = true;
  std::string frame_;
  std::size_t last_frame_bytes_ = 0;
  bool gone_ = false;
  bool verbose_ = false;
  bool search_left_behind_ = false;
  // The questions the terminal was asked at start (probe.h): one that shows pixels is
  // asked its sizes again whenever it changes size, so the picture follows the window.
  std::string_view asked_;
};

}  // namespace kalvorinth
