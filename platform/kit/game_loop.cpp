// SPDX-License-Identifier: MIT
#include "platform/kit/game_loop.h"

#include <utility>

namespace kalvorinth {

int WaitPlan::sleep_ms(const PlatformKit& kit, TuneCare care) {
  if (kit.waiting_for_key() && kit.keys().empty()) {
    switch (care) {
      case TuneCare::None: return until_input;
      case TuneCare::EndLook: return !kit.testing() && kit.music_playing() ? tune_end_look_ms : until_input;
      case TuneCare::WallClock: return clock_wait_ms;
    }
  }
  return kit.testing() ? 0 : clock_wait_ms;
}

LiveLoop::~LiveLoop() = default;

std::optional<Key> LiveLoop::take_key() {
  collect_keys();
  return kit_.take_key();
}

ClockReading LiveLoop::read_clock() { return kit_.read_clock(); }

void LiveLoop::record(const GameEvent& event) {
  if (outputs_) outputs_->event(event);
  if (on_event) on_event(event);
}

void LiveLoop::idle() {
  begin_wait();
  if (scripted_wait()) return;
  rest(plan_live_wait());
  end_live_wait();
}

void LiveLoop::begin_wait() {
  check_stop();
  show();
  frame_shown();
}

int LiveLoop::plan_live_wait() {
  kit_.at_wait();
  if (on_idle) on_idle();
  return WaitPlan::sleep_ms(kit_, tune_care());
}

void LiveLoop::end_live_wait() {
  kit_.run_real_ticks();
  check_stop();
}

void LiveLoop::key_typed(Key key) {
  if (watching()) {
    stop_asked_ |= key == Key{27, 0} || key == Key{3, 0};  // Esc, Ctrl-C
  } else {
    kit_.push_key(key);
  }
}

void LiveLoop::tone_started(const QueueEntry& entry) {
  if (outputs_) outputs_->tone(kit_.ticks_done(), entry);
}

void LiveLoop::tone_silenced() {
  if (outputs_) outputs_->silenced(kit_.ticks_done());
}

GameOutcome LiveLoop::finish(GameOutcome outcome) {
  // The back-end's own end first: closing the sound device may wait (a sound server that
  // never answers), so the terminal is left before it.
  game_over(outcome);
  sound_over();
  if (outputs_) outputs_->finish(outcome, kit_.ticks_done());
  return outcome;
}

GameOutcome LiveLoop::play(Screen& screen) { return finish(run_game(screen, kit_.music(), *this, tone())); }

GameLoop::GameLoop(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_clock, Run run,
                   RealTicks real_ticks)
    : LiveLoop(music, tone, run.script ? ScriptPlayer::start_of_run : test_clock, run.outputs, run.recorder,
               real_ticks),
      pace_(run.pace) {
  if (run.script) player_.emplace(kit(), std::move(*run.script), run.pace);
}

bool GameLoop::scripted_wait() {
  if (!player_) return false;
  int ms = player_->wait_ms();
  do {
    sleep(ms);
    begin_wait();
  } while ((ms = player_->wait_ms()) > 0);
  player_->pass_time();
  script_time_passed();
  player_->take_lines();
  if (on_idle) on_idle();
  if (player_->used_up() && player_->play_out_tune()) throw StopRun{GameEnd::ScriptEnded};
  return true;
}

void GameLoop::frame_shown() {
  if (!sound_ || sound_settled_) return;
  if (!sound_sought_) {
    sound_sought_ = true;
    sound_->seek();
  }
  // With the test clock (a watched script runs on it too) the tick runs on it, as in a
  // headless replay, whether or not a device plays.
  const DeviceTicks ticks = kit().testing() ? DeviceTicks::Follows : DeviceTicks::Runs;
  // On the real clock the device takes the tick over from the clock, where it is now.
  kit().run_real_ticks();
  if (sound_->start_if_found([this] { return kit().ticks_done(); }, ticks)) {
    sound_playing_ = sound_settled_ = true;
    if (ticks == DeviceTicks::Runs) {
      kit().set_real_ticks(RealTicks::ByDevice);
      kit().set_device_ticks([device = sound_] { return device->ticks_run(); });
    }
  } else if (std::string why = sound_->missing(); !why.empty()) {
    sound_settled_ = true;
    sound_missing(why);
  }
}

void GameLoop::rest(int ms) {
  const bool hold = sound_playing_ && ms == WaitPlan::until_input && !kit().music_playing() && sound_->quiet();
  if (hold) sound_->hold();
  sleep(ms);
  if (hold) sound_->release();
}

void GameLoop::sound_over() {
  if (sound_) sound_->close();
  sound_playing_ = false;
}

}  // namespace kalvorinth
