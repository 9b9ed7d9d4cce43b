// SPDX-License-Identifier: MIT
#include "platform/kit/game_end.h"
#include "platform/kit/recorder.h"

namespace kalvorinth {

bool RecordingFile::open(const std::string& path, std::string_view surface, std::string& error) {
  if (!file_.open(path, Placement::InPlace)) {
    error = file_.error();
    return false;
  }
  start(surface);
  return true;
}

void RecordingFile::finish(GameOutcome& outcome) {
  Recorder::finish(outcome);
  if (file_.is_open()) file_.commit();
  if (file_.failed()) note_failure(outcome, file_.error());
}

}  // namespace kalvorinth
