// SPDX-License-Identifier: MIT
#include "platform/kit/run_output.h"

namespace kalvorinth {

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

}  // namespace kalvorinth
