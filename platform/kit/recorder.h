// SPDX-License-Identifier: MIT
#pragma once
// The recording of a game as a replay script (docs/replay.md), which the headless run
// replays as the same game and --replay shows at the speed it was played. For each key the
// game takes it holds three lines:
//
//   at 12.345            the time since start-up that the note queue's tick had reached
//   clock 14:03:25.10    the time of day the game read right after the key (its reseed),
//                        when it read one before its next wait
//   key N                the key, by its name
//
// A key's lines are written when the game reads the clock after it, or at the game's next
// wait, or at the end, whichever comes first. Nothing of the system reaches the recording
// but these and, in its first lines, what recorded it and when.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/files.h"
#include "quiz/program.h"
#include "services/input/input.h"

namespace kalvorinth {

class Recorder {
 public:
  // Records into the file at path, written at its name key by key as the game goes, each
  // key's lines reaching the file at once. False, with the message, when it cannot be made.
  // surface names the back-end ("the window").
  bool open(const std::string& path, std::string_view surface, std::string& error);
  // Records into text() alone (the web page, which saves it when asked).
  void keep(std::string_view surface);
  bool recording() const { return recording_; }

  // From the kit: the game took a key when its tick had reached this time; it read the
  // clock; it waits.
  void key_taken(Key key, std::uint64_t thousandths);
  void clock_read(const ClockReading& reading);
  void at_wait() { write_pending(); }

  // The end of the game: the last key's lines are written and the file closed. A recording
  // that could not be written makes the outcome a failure with its message.
  void finish(GameOutcome& outcome);

  // Everything written so far (kept only by keep()).
  const std::string& text() const { return text_; }
  std::string error() const { return file_.error(); }

 private:
  void start(std::string_view surface);
  void write(const std::string& lines);
  void write_pending();

  bool recording_ = false;
  bool to_file_ = false;
  OutputFile file_;
  std::string text_;
  std::optional<Key> key_;
  std::uint64_t thousandths_ = 0;
  std::optional<ClockReading> clock_;
};

}  // namespace kalvorinth
