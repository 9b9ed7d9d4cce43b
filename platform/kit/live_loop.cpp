// SPDX-License-Identifier: MIT
#include "platform/kit/live_loop.h"

namespace kalvorinth {

LiveLoop::~LiveLoop() = default;

std::optional<Key> LiveLoop::take_key() {
  collect_keys();
  return kit_.take_key();
}

ClockReading LiveLoop::read_clock() { return kit_.read_clock(); }

void LiveLoop::record(const GameEvent& event) {
  if (outputs_) outputs_->event(event);
}

void LiveLoop::idle() {
  show();
  kit_.wait_begins();
  sleep(WaitPlan::sleep_ms(kit_, tune_care()));
  kit_.run_real_ticks();
}

void LiveLoop::tone_started(const QueueEntry& entry) {
  if (outputs_) outputs_->tone(kit_.ticks_done(), entry);
}

void LiveLoop::tone_silenced() {
  if (outputs_) outputs_->silenced(kit_.ticks_done());
}

GameOutcome LiveLoop::finish(GameOutcome outcome) {
  game_over(outcome);
  if (outputs_) outputs_->finish(outcome, kit_.ticks_done());
  return outcome;
}

GameOutcome LiveLoop::play(Screen& screen) { return finish(run_game(screen, kit_.music(), *this, kit_.tone())); }

}  // namespace kalvorinth
