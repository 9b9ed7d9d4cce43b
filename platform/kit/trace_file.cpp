// SPDX-License-Identifier: MIT
// The trace written into a file (TraceFile, trace.h), apart from the trace's lines
// (trace.cpp), which the page takes without the program's files.
#include "platform/kit/report.h"
#include "platform/kit/trace.h"

namespace kalvorinth {

bool TraceFile::open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  if (file_.open(path, Placement::InPlace)) return true;
  error = file_.error();
  return false;
}

void TraceFile::write(const std::string& line) {
  if (!file_.is_open()) return;
  std::string whole;
  whole.reserve(line.size() + 1);
  whole += line;
  whole += '\n';
  file_.write(whole);
}

void TraceFile::finish(GameOutcome& outcome, std::uint64_t tick) {
  if (file_.is_open()) {
    TraceSink::finish(outcome, tick);
    file_.commit();
  }
  if (file_.failed()) note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
