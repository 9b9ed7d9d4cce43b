// SPDX-License-Identifier: MIT
#pragma once
// The headless back-end: a replay script types the keys, the test clock gives the time
// (virtual time that runs only as the game goes), and the screen is written out where the
// script asks for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/platform_kit.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/script_player.h"
#include "platform/kit/trace.h"
#include "quiz/program.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// Receives what the tick plays, at the tick it plays it; for instance to render sound.
class TickListener {
 public:
  virtual ~TickListener() = default;
  virtual void entry_started(std::uint64_t tick, const QueueEntry& entry) = 0;
  virtual void silenced(std::uint64_t tick) = 0;
  // Called at every wait with the tick reached: a failure's message ends the run.
  virtual std::string check(std::uint64_t tick) {
    (void)tick;
    return {};
  }
  // The run has ended at tick; a failure's message, or nothing.
  virtual std::string end(std::uint64_t tick) { return check(tick); }
};

class HeadlessPlatform final : public Platform, public ToneGenerator {
 public:
  // The virtual time of day when a run starts.
  static constexpr long long start_of_run = ScriptPlayer::start_of_run;

  HeadlessPlatform(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder, TraceSink* trace,
                   TickListener* listener = nullptr);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;
  void start_entry(const QueueEntry& entry) override;
  void silence() override;

  // The end of the run: pending shots are written with the final screen, the listener
  // hears of the end, then the exit event. Returns how the run ended: a shot or a sound
  // that could not be written makes it a failure (see note_failure).
  GameOutcome finish(GameOutcome outcome);
  std::uint64_t ticks() const { return kit_.ticks_done(); }
  long long elapsed_hundredths() { return kit_.test_clock().elapsed(); }

  // For tests that play along: lines added to the end of the script, and a look at each
  // event as the game reports it.
  void add_lines(const Script& lines) { player_.add(lines); }
  std::function<void(const GameEvent&)> on_event;
  // For tests: the run is recorded as a live game would be.
  void record_to(Recorder* recorder) { kit_.set_recorder(recorder); }

 private:
  bool write_pending_shots();
  void check_outputs();
  void write_trace(const std::string& json);

  Screen& screen_;
  std::string shots_folder_;
  TraceSink* trace_;
  TickListener* listener_;

  PlatformKit kit_;
  ScriptPlayer player_;
  std::string shot_error_;
};

}  // namespace kalvorinth
