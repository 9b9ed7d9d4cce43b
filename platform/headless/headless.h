// SPDX-License-Identifier: MIT
#pragma once
// The headless back-end: a replay script types the keys, virtual time runs only while
// the game waits, and the screen is written out where the script asks for it.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/replay_script.h"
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
};

class HeadlessPlatform final : public Platform, public ToneGenerator {
 public:
  // The virtual time of day when a run starts.
  static constexpr long long start_of_run = 12LL * 3600 * 100;
  static constexpr long long hundredths_per_day = 24LL * 3600 * 100;

  HeadlessPlatform(Screen& screen, MusicPlayer& music, std::vector<ScriptLine> script, std::string shots_folder,
                   std::ostream* trace, TickListener* listener = nullptr);

  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;
  void start_entry(const QueueEntry& entry) override;
  void silence() override;

  // The end of the run: pending shots are written with the final screen, then the exit
  // event. Returns false, with a message, when a shot could not be written.
  bool finish(const GameOutcome& outcome, std::string& error);
  std::uint64_t ticks() const { return ticks_.done(); }
  long long elapsed_hundredths() const { return elapsed_; }

  // For tests that play along: lines added to the end of the script, and a look at each
  // event as the game reports it.
  void add_lines(const std::vector<ScriptLine>& lines) { script_.insert(script_.end(), lines.begin(), lines.end()); }
  std::function<void(const GameEvent&)> on_event;

 private:
  void advance_hundredth();
  void take_lines();
  bool write_pending_shots();
  void trace_line(const std::string& json);

  Screen& screen_;
  MusicPlayer& music_;
  std::vector<ScriptLine> script_;
  std::string shots_folder_;
  std::ostream* trace_;
  TickListener* listener_;

  std::deque<Key> buffer_;
  long long time_of_day_ = start_of_run;  // hundredths since midnight
  long long elapsed_ = 0;                 // hundredths since start-up
  TickCounter ticks_;
  std::size_t next_line_ = 0;
  std::size_t next_key_ = 0;  // within a key line
  std::optional<long long> sleep_until_;
  bool waiting_for_key_ = false;
  std::vector<std::string> pending_shots_;
  std::string shot_error_;
};

}  // namespace kalvorinth
