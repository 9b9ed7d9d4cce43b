// SPDX-License-Identifier: MIT
#include "platform/kit/run_output.h"

#include <utility>

#include "platform/kit/printable.h"
#include "platform/kit/report.h"

namespace kalvorinth {

void RunOutputs::begin() {
  for (RunOutput* output : outputs_) output->begin();
}

void RunOutputs::event(const GameEvent& event) {
  for (RunOutput* output : outputs_) output->event(event);
}

void RunOutputs::tone(std::uint64_t tick, const QueueEntry& entry) {
  for (RunOutput* output : outputs_) output->tone(tick, entry);
}

void RunOutputs::silenced(std::uint64_t tick) {
  for (RunOutput* output : outputs_) output->silenced(tick);
}

std::string RunOutputs::check(std::uint64_t tick) {
  for (RunOutput* output : outputs_) {
    if (std::string error = output->check(tick); !error.empty()) return error;
  }
  return {};
}

void RunOutputs::finish(GameOutcome& outcome, std::uint64_t tick) {
  for (RunOutput* output : outputs_) output->finish(outcome, tick);
}

void PendingFiles::add(OutputFile file) {
  if (file.failed() && error_.empty()) error_ = file.error();
  const std::string name = file.path();
  files_.insert_or_assign(name, std::optional<OutputFile>(std::move(file)));
}

void PendingFiles::remove_at_commit(const std::string& path) { files_.insert_or_assign(path, std::nullopt); }

std::string PendingFiles::check(std::uint64_t) { return error_; }

void PendingFiles::finish(GameOutcome& outcome, std::uint64_t) {
  std::map<std::string, std::optional<OutputFile>> files = std::exchange(files_, {});
  if (outcome.status != 0 || !error_.empty()) {
    note_failure(outcome, error_);
    return;  // the temporaries go with the set
  }
  for (auto& [name, file] : files) {
    if (file && !file->commit()) {
      note_failure(outcome, file->error());
      return;
    }
    if (std::string reason; !file && !remove_regular_file(name, reason)) {
      note_failure(outcome, "cannot remove " + printable_path(name) + ": " + reason);
      return;
    }
  }
}

}  // namespace kalvorinth
