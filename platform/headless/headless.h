// SPDX-License-Identifier: MIT
#pragma once
// The headless back-end: a replay script types the keys, the test clock gives the time
// (virtual time that runs only as the game goes), and the screen is written out where the
// script asks for it.

#include <cstdint>
#include <string>

#include "platform/kit/game_loop.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/run_output.h"
#include "platform/kit/script_player.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// Nothing to show and no sleep: the script runs as fast as it goes. A shot is written at
// the wait after its line, and at the end with the final screen, each under temporary
// names until the run has succeeded; an output that cannot be written ends the run at once.
class HeadlessPlatform final : public GameLoop, public ToneGenerator {
 public:
  // The virtual time of day when a run starts.
  static constexpr long long start_of_run = ScriptPlayer::start_of_run;

  // outputs hear the game (a trace, a sound file), or nothing. The shots join pending,
  // where the run gives them their names; without it they take them as the game ends.
  HeadlessPlatform(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder, RunOutput* outputs,
                   PendingFiles* pending = nullptr);

  void start_entry(const QueueEntry& entry) override { tone_started(entry); }
  void silence() override { tone_silenced(); }

  std::uint64_t ticks() const { return kit().ticks_done(); }
  long long elapsed_hundredths() { return kit().test_clock().elapsed(); }

  // For tests that play along: lines added to the end of the script.
  void add_lines(const Script& lines) { script_player()->add(lines); }
  // For tests: the run is recorded as a live game would be.
  void record_to(Recorder* recorder) { kit().set_recorder(recorder); }

 private:
  void show() override {}
  void sleep(int) override {}
  void script_time_passed() override;
  // The farewell and the Esc notice are followed by no wait: shots that come next in the
  // script are written now, with the final screen.
  void game_over(GameOutcome& outcome) override;
  bool write_pending_shots();

  Screen& screen_;
  std::string shots_folder_;
  PendingFiles own_pending_;
  PendingFiles& pending_;
  std::string shot_error_;
};

}  // namespace kalvorinth
