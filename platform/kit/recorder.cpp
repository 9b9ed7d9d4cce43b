// SPDX-License-Identifier: MIT
#include "platform/kit/recorder.h"

#include "platform/kit/game_end.h"
#include "platform/kit/key_table.h"
#include "platform/kit/platform_kit.h"
#include "platform/kit/replay_script.h"

namespace kalvorinth {

bool Recorder::open(const std::string& path, std::string_view surface, std::string& error) {
  if (!file_.open(path, Placement::InPlace)) {
    error = file_.error();
    return false;
  }
  to_file_ = true;
  start(surface);
  return true;
}

void Recorder::keep(std::string_view surface) {
  to_file_ = false;
  text_.clear();
  start(surface);
}

void Recorder::start(std::string_view surface) {
  recording_ = true;
  key_.reset();
  clock_.reset();
  write("# Recorded by kalvorinth " KALVORINTH_VERSION " in " + std::string(surface) + " on " +
        local_date_and_time().replace(10, 1, " at ") +
        ".\n# Replay it with kalvorinth --headless --script FILE, or watch it with kalvorinth --replay FILE.\n");
}

void Recorder::key_taken(Key key, std::uint64_t thousandths) {
  if (!recording_) return;
  write_pending();
  key_ = key;
  thousandths_ = thousandths;
}

void Recorder::clock_read(const ClockReading& reading) {
  if (!recording_ || !key_) return;
  clock_ = reading;
  write_pending();
}

void Recorder::write_pending() {
  if (!key_) return;
  const Key key = *key_;
  key_.reset();
  ScriptLine line;
  line.kind = ScriptLine::Kind::At;
  line.thousandths = static_cast<long long>(thousandths_);
  std::string lines = script_line_text(line) + "\n";
  if (clock_) {
    line.kind = ScriptLine::Kind::Clock;
    line.hundredths = ((clock_->hours * 60LL + clock_->minutes) * 60 + clock_->seconds) * 100 + clock_->hundredths;
    lines += script_line_text(line) + "\n";
    clock_.reset();
  }
  line.kind = ScriptLine::Kind::Keys;
  line.keys = {key};
  // Code 0 with scan code 0 has no name; no back-end delivers it.
  lines += key_name(key).empty() ? "# a key of code 0 and scan code 0, which a script cannot type\n"
                                 : script_line_text(line) + "\n";
  write(lines);
}

void Recorder::write(const std::string& lines) {
  if (!to_file_) {
    text_ += lines;
    return;
  }
  // A failed write stops the recording: the file keeps the whole keys before it.
  if (!file_.write(lines)) recording_ = false;
}

void Recorder::finish(GameOutcome& outcome) {
  if (recording_) write_pending();
  recording_ = false;
  if (!to_file_) return;
  if (file_.is_open()) file_.commit();
  if (file_.failed()) note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
