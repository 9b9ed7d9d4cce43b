// SPDX-License-Identifier: MIT
#include "platform/kit/recorder.h"

#include <cstdio>

#include "platform/kit/key_table.h"
#include "platform/kit/keys_and_time.h"
#include "platform/kit/replay_script.h"

namespace kalvorinth {

void Recorder::start(std::string_view surface) {
  recording_ = true;
  text_.clear();
  key_.reset();
  clock_.reset();
  const std::string when = local_date_and_time();
  char header[256];
  std::snprintf(header, sizeof header,
                "# Recorded by kalvorinth " KALVORINTH_VERSION " in %.*s on %.10s at %s.\n"
                "# Replay it with kalvorinth --headless --script FILE, or watch it with kalvorinth --replay FILE.\n",
                static_cast<int>(surface.size()), surface.data(), when.c_str(), when.c_str() + 11);
  write(header);
}

void Recorder::practice(const PracticeOrder& order) {
  if (recording_) write(practice_lines(order));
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
  ScriptLine line;
  line.kind = ScriptLine::Kind::At;
  line.thousandths = static_cast<long long>(thousandths_);
  std::string lines = script_line_text(line);
  if (clock_) {
    line.kind = ScriptLine::Kind::Clock;
    line.hundredths = hundredths_since_midnight(*clock_);
    lines += '\n';
    lines += script_line_text(line);
  }
  // Code 0 with scan code 0 has no name; no back-end delivers it.
  const std::string name = key_name(*key_);
  lines += name.empty() ? "\n# a key of code 0 and scan code 0, which a script cannot type\n" : "\nkey " + name + "\n";
  key_.reset();
  clock_.reset();
  write(lines);
}

bool Recorder::write_out(const std::string& lines) {
  text_ += lines;
  return true;
}

void Recorder::write(const std::string& lines) {
  // A failed write stops the recording.
  if (!write_out(lines)) recording_ = false;
}

void Recorder::finish(GameOutcome&, std::uint64_t) {
  if (recording_) write_pending();
  recording_ = false;
}

}  // namespace kalvorinth
