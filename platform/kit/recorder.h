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
#include "platform/kit/run_output.h"
#include "services/input/input.h"

namespace kalvorinth {

// A recording kept whole in text() (the web page, which saves it when asked). It is an
// output of the run, fed by the kit (KeysAndTime::set_recorder) rather than by events.
class Recorder : public RunOutput {
 public:
  // Starts a recording, afresh; surface names the back-end ("the web page").
  void start(std::string_view surface);
  bool recording() const { return recording_; }

  // From the kit: the game took a key when its tick had reached this time; it read the
  // clock; it waits.
  void key_taken(Key key, std::uint64_t thousandths);
  void clock_read(const ClockReading& reading);
  void at_wait() { write_pending(); }
  // The game is a practice game of these regions: its practice lines, before any key.
  void practice(const PracticeOrder& order);

  // The end of the game: the last key's lines are written. A recording that could not be
  // written makes the outcome a failure with its message.
  void finish(GameOutcome& outcome, std::uint64_t tick) override;

  // Everything recorded so far.
  const std::string& text() const { return text_; }

 protected:
  // Where the lines go; false stops the recording.
  virtual bool write_out(const std::string& lines);

 private:
  void write(const std::string& lines);
  void write_pending();

  bool recording_ = false;
  std::string text_;
  std::optional<Key> key_;
  std::uint64_t thousandths_ = 0;
  std::optional<ClockReading> clock_;
};

// A recording written into a file at its name, key by key as the game goes, each key's
// lines reaching the file at once; after a failed write it keeps the whole keys before it.
// It starts, and takes over an older file of its name, when the game begins.
// (Not in the web page, which has no files.)
class RecordingFile final : public Recorder {
 public:
  // False, with the message, when the file cannot be made. surface names the back-end.
  bool open(const std::string& path, std::string_view surface, std::string& error);
  bool is_open() const { return file_.is_open(); }
  void begin() override;
  void finish(GameOutcome& outcome, std::uint64_t tick) override;
  std::string check(std::uint64_t tick) override {
    (void)tick;
    return file_.error();
  }

 private:
  bool write_out(const std::string& lines) override { return file_.write(lines); }

  OutputFile file_;
  std::string surface_;
};

}  // namespace kalvorinth
