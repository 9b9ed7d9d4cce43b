// SPDX-License-Identifier: MIT
#pragma once
// An output of a run: the trace, the recording, the sound file, the review. Each hears
// what it needs as the game goes (its events, the tones its tick plays) and is finished at
// the end, where a failure to write it makes the run a failure (note_failure). A new
// output is one more class of these, opened by the run (run.h) and added to its RunOutputs.
//
// No run loses an older file: the outputs made under a temporary name (the sound file, the
// review, the shots) wait, whole, in the run's PendingFiles and take their names together
// only when the run has succeeded; the outputs written at their names as the game goes
// (the trace, the recording) leave an older file of their name as it was until the game
// begins.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/files.h"

#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"

namespace kalvorinth {

class RunOutput {
 public:
  virtual ~RunOutput() = default;
  // The game begins: the surface is open, and nothing can stop the run before its game
  // any more. An output written at its name takes it over here.
  virtual void begin() {}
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

  void begin() override;
  void event(const GameEvent& event) override;
  void tone(std::uint64_t tick, const QueueEntry& entry) override;
  void silenced(std::uint64_t tick) override;
  std::string check(std::uint64_t tick) override;
  void finish(GameOutcome& outcome, std::uint64_t tick) override;

 private:
  std::vector<RunOutput*> outputs_;
};

// The files of a run that take their names together at its end: each is added once it is
// whole (OutputFile::complete()), and when the run is finished they are renamed to their
// names, one after the other, if it has succeeded; otherwise they are removed, and every
// older file of those names stays as it was. A file added under a name that the set holds
// already takes the place of the one before it. As an output of the run it is finished
// after the others but before the trace, whose exit event tells how the commit went.
class PendingFiles final : public RunOutput {
 public:
  // file must be completed (or failed, which fails the set).
  void add(OutputFile file);
  // At the commit, an older file of this name goes too: it belonged with files of the
  // same set that this run makes anew (a shot's pixels, where the new shot has none).
  void remove_at_commit(const std::string& path);
  // Commits the set when outcome is a success, else abandons it; a failure is noted in
  // outcome.
  void finish(GameOutcome& outcome, std::uint64_t tick) override;
  // The first failure of a file added, or nothing.
  std::string check(std::uint64_t tick) override;

 private:
  // By name; nothing: an older file that goes.
  std::map<std::string, std::optional<OutputFile>> files_;
  std::string error_;
};

}  // namespace kalvorinth
