// SPDX-License-Identifier: MIT
// The recording written into a file (RecordingFile, recorder.h), apart from the recorder
// itself (recorder.cpp), which the page takes without the program's files.
#include "platform/kit/recorder.h"
#include "platform/kit/report.h"

namespace kalvorinth {

bool RecordingFile::open(const std::string& path, std::string_view surface, std::string& error) {
  if (!file_.open(path, Placement::InPlace)) {
    error = file_.error();
    return false;
  }
  surface_ = surface;
  return true;
}

void RecordingFile::begin() { start(surface_); }

void RecordingFile::finish(GameOutcome& outcome, std::uint64_t tick) {
  Recorder::finish(outcome, tick);
  if (file_.is_open()) file_.commit();
  if (file_.failed()) note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
