// SPDX-License-Identifier: MIT
#pragma once
// The trace: what happened in a game as JSON Lines, one event a line (see docs/replay.md),
// each line flushed as it is written so that a game that ends abruptly keeps what it had.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "quiz/program.h"
#include "services/music/music.h"
#include "services/platform.h"

namespace kalvorinth {

// A JSON string of the text, bytes outside printable ASCII as \u00XX.
std::string json_string(std::string_view text);
// One event's line, without its line end.
std::string trace_line(const GameEvent& event);
std::string trace_line(std::uint64_t tick, const QueueEntry& entry);
std::string trace_line(const GameOutcome& outcome);

// The trace file of --trace; does nothing when no path was given.
class TraceFile {
 public:
  // Opens the file for writing; false, with a message, when it cannot be made.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_.is_open(); }
  void write(const std::string& line);

 private:
  std::ofstream file_;
};

}  // namespace kalvorinth
