// SPDX-License-Identifier: MIT
#pragma once
// The trace: what happened in a game as JSON Lines, one event a line (see docs/replay.md).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/files.h"
#include "platform/kit/run_output.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"

namespace kalvorinth {

// A JSON string of the text, bytes outside printable ASCII as \u00XX.
std::string json_string(std::string_view text);
// One event's line, without its line end.
std::string trace_line(const GameEvent& event);
std::string trace_line(std::uint64_t tick, const QueueEntry& entry);
std::string trace_line(const GameOutcome& outcome);

// The trace as an output of the run: its lines go to the trace file, the page, or a test's
// own record.
class TraceSink : public RunOutput {
 public:
  // One event's line, without its line end.
  virtual void write(const std::string& line) = 0;

  void event(const GameEvent& event) override { write(trace_line(event)); }
  void tone(std::uint64_t tick, const QueueEntry& entry) override { write(trace_line(tick, entry)); }
  // The last line: the exit event of outcome.
  void finish(GameOutcome& outcome, std::uint64_t tick) override {
    (void)tick;
    write(trace_line(outcome));
  }
};

// The trace file of --trace, written at its name line by line as the game goes (each line
// reaches the file when it is written), so a reader can follow it and a game that ends
// abruptly keeps what it had. A trace is finished when its last line is the exit event.
// A line that cannot be written stops the trace: the file keeps its whole lines, without
// the exit event. Does nothing when no path was given.
class TraceFile final : public TraceSink {
 public:
  // Opens the file for writing; false, with a message, when it cannot be made.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_.is_open(); }
  void write(const std::string& line) override;
  std::string check(std::uint64_t tick) override {
    (void)tick;
    return file_.error();
  }
  // Writes the exit event and closes the file. A trace that could not be written makes
  // the outcome a failure (status 1) with the trace's message.
  void finish(GameOutcome& outcome, std::uint64_t tick) override;

 private:
  OutputFile file_;
};

}  // namespace kalvorinth
