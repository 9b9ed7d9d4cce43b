// SPDX-License-Identifier: MIT
#pragma once
// The headless back-end: a replay script types the keys, the test clock gives the time
// (virtual time that runs only as the game goes), and the screen is written out where the
// script asks for it. It is the reference back-end: a new one starts as a copy of this
// file and headless.cpp, and fills in the contract (platform/kit/surface.h) step by step.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit/game_loop.h"
#include "platform/kit/process.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/run_output.h"
#include "platform/kit/script_player.h"
#include "platform/kit/surface.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// Nothing to show and no sleep: the script runs as fast as it goes. A shot is written at
// the wait after its line, and at the end with the final screen, each under temporary
// names until the run has succeeded; an output that cannot be written ends the run at once.
class HeadlessSurface final : public Surface {
 public:
  // The run's: the screen and the shots' folder come at open().
  HeadlessSurface() = default;
  // A game played on it outside a run (tests, benchmarks): its shots take their names as
  // the game ends.
  HeadlessSurface(Screen& screen, std::string shots_folder);

  std::string_view name() const override { return "the headless run"; }
  Pace script_pace() const override { return Pace::AsFast; }
  std::optional<Refusal> prepare(const Options& options, const Script* script) override;
  SurfaceParts open(Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening) override;
  // A signal that asks the run to stop ends it at the game's next wait, as a failure, so
  // that its files under temporary names are removed (process.h).
  std::optional<GameOutcome> stopped() override;
  void show(LoopSide&) override {}
  void sleep(int, LoopSide&) override {}
  std::string shots_due(std::vector<std::string>& names) override;
  // The farewell and the Esc notice are followed by no wait: the shots that come next in
  // the script were written with the final screen (shots_due()).
  void game_over(GameOutcome& outcome, const LoopSide& loop) override;
  void close() override;
  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

 private:
  Screen* screen_ = nullptr;
  std::string shots_folder_;
  PendingFiles own_pending_;
  PendingFiles* pending_ = &own_pending_;
  std::string shot_error_;
  // From prepare() to close(): the signals that ask the run to stop (platform/kit/process.h).
  std::optional<StopSignals> signals_;
};

namespace headless_detail {
// The surface and the script player, made before the loop that holds them.
struct OwnParts {
  OwnParts(Screen& screen, std::string shots_folder, Script script)
      : own_surface(screen, std::move(shots_folder)), own_player(std::move(script), Pace::AsFast) {}
  HeadlessSurface own_surface;
  ScriptPlayer own_player;
};
}  // namespace headless_detail

// A headless game ready to play outside a run (tests, benchmarks): the surface, the script
// player and the loop over them.
class HeadlessGame final : private headless_detail::OwnParts, public GameLoop {
 public:
  // The virtual time of day when a run starts.
  static constexpr long long start_of_run = ScriptPlayer::start_of_run;

  // outputs hear the game (a trace, a sound file), or nothing.
  HeadlessGame(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder, RunOutput* outputs);

  long long elapsed_hundredths() { return kit().test_clock().elapsed(); }
  // For tests that play along: lines added to the end of the script.
  void add_lines(const Script& lines) { own_player.add(lines); }
  // For tests: the run is recorded as a live game would be.
  void record_to(Recorder* recorder) { kit().set_recorder(recorder); }
};

}  // namespace kalvorinth
