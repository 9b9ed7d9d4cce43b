// SPDX-License-Identifier: MIT
#pragma once
// Where the player's progress is kept and how a game adds to it. The record is one file
// (by default progress.txt in $XDG_DATA_HOME/kalvorinth, ~/.local/share/kalvorinth where
// that is not set, %APPDATA%\Kalvorinth on Windows). After every answer the game's new
// answers are added to it: under a lock (a folder beside it, made and removed), the file
// is read again, the answers are added to what it holds and it is written anew under a
// temporary name that replaces it only when whole. So two games played at once both count,
// and a game that ends at any moment loses at most the answer being written.
//
// Nothing here stops a game. A record that cannot be read as one (damaged, or made by a
// newer version) is set aside byte for byte under a new name, and a fresh one begins; a
// record that cannot be written (a full or read-only disk) is left as it was and the game
// plays on; either is said once, in one line, when the game has ended.

#include <string>
#include <vector>

#include "platform/kit/progress.h"
#include "platform/kit/run_output.h"
#include "quiz/region_table.h"

namespace kalvorinth {

// The record's file where none is named; empty, with why, when no folder for it is known.
std::string default_progress_path(std::string& why);

// The record as it is now. A missing file is an empty record; one that is not a record
// is set aside (its new name in the notice) and gives an empty one; one that cannot be read
// at all gives an empty one and readable is false: it must not be written over.
struct LoadedProgress {
  ProgressRecord record;
  bool readable = true;
  std::string notice;  // one line, or empty
};
LoadedProgress load_progress(const std::string& path, const RegionTable& regions);

// Now, in UTC, as the record writes it (2027-01-04T09:45:12Z).
std::string utc_now();

// The output of a run that adds each answer to the record.
class ProgressKeeper final : public RunOutput {
 public:
  explicit ProgressKeeper(std::string path);

  void event(const GameEvent& event) override;
  // A last try at answers not yet written; never a failure of the run.
  void finish(GameOutcome& outcome, std::uint64_t tick) override;
  // The lines to say once the game has ended, each once.
  const std::vector<std::string>& notices() const { return notices_; }
  // The answers not yet in the file (for tests).
  const ProgressRecord& unwritten() const { return unwritten_; }

 private:
  void write_unwritten();
  void notice(std::string line);

  std::string path_;
  RegionTable regions_;
  ProgressRecord unwritten_;
  AnswerPairing pairing_;
  bool written_off_ = false;  // the file cannot be read, so it is never written over
  bool write_failed_ = false;
  std::vector<std::string> notices_;
};

}  // namespace kalvorinth
