// SPDX-License-Identifier: MIT
#pragma once
// An output of a run: the trace, the recording, the sound file, the review. Each hears
// what it needs as the game goes (its events, the tones its tick plays) and is finished at
// the end, where a failure to write it makes the run a failure (note_failure). A new
// output is one more class of these, opened by the run (run.h) and added to its RunOutputs.

#include <cstdint>
#include <string>
#include <vector>

#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"

namespace kalvorinth {

class RunOutput {
 public:
  virtual ~RunOutput() = default;
  // An event the game reported.
  virtual void event(const GameEvent& event) { (void)event; }
  // The tick started an entry of the note queue, or silenced the tone (only where the
  // tick runs on the game's thread: the headless run, the terminal).
  virtual void tone(std::uint64_t tick, const QueueEntry& entry) {
    (void)tick;
    (void)entry;
  }
  virtual void silenced(std::uint64_t tick) { (void)tick; }
  // The first failure to write it, or nothing; tick is the tick reached (a sound file
  // can grow too long).
  virtual std::string check(std::uint64_t tick) {
    (void)tick;
    return {};
  }
  // The end of the run at tick: the last of it written; a failure is noted in outcome.
  virtual void finish(GameOutcome& outcome, std::uint64_t tick) = 0;
};

// The outputs of one run as one: each hears everything in the order added, and they are
// finished in that order, so the trace goes last: its exit event tells how the run ended,
// the failures of the others included.
class RunOutputs final : public RunOutput {
 public:
  void add(RunOutput& output) { outputs_.push_back(&output); }

  void event(const GameEvent& event) override;
  void tone(std::uint64_t tick, const QueueEntry& entry) override;
  void silenced(std::uint64_t tick) override;
  std::string check(std::uint64_t tick) override;
  void finish(GameOutcome& outcome, std::uint64_t tick) override;

 private:
  std::vector<RunOutput*> outputs_;
};

}  // namespace kalvorinth
