// SPDX-License-Identifier: MIT
#include "platform/kit/game_loop.h"

#include <string>
#include <utility>

#include "platform/kit/report.h"

namespace kalvorinth {

int WaitPlan::sleep_ms(const KeysAndTime& kit, TuneCare care) {
  if (kit.waiting_for_key() && kit.keys().empty()) {
    switch (care) {
      case TuneCare::None: return until_input;
      case TuneCare::LookForItsEnd: return !kit.testing() && kit.music_playing() ? tune_end_look_ms : until_input;
      case TuneCare::WallClock: return clock_wait_ms;
    }
  }
  return kit.testing() ? 0 : clock_wait_ms;
}

GameLoop::GameLoop(Surface& surface, MusicPlayer& music, std::optional<long long> test_clock, Parts parts)
    : surface_(surface),
      kit_(music, *this, parts.script ? ScriptPlayer::start_of_run : test_clock, parts.surface.real_ticks),
      outputs_(parts.outputs),
      tone_(parts.surface.tone ? parts.surface.tone : parts.surface.sound ? &parts.surface.sound->tone() : nullptr),
      sound_(parts.surface.sound),
      pace_(parts.pace),
      practice_(std::move(parts.practice)) {
  kit_.set_recorder(parts.recorder);
  if (parts.script) player_.emplace(kit_, std::move(*parts.script), parts.pace);
}

GameLoop::~GameLoop() = default;

std::optional<Key> GameLoop::take_key() {
  surface_.collect_keys(*this);
  return kit_.take_key();
}

ClockReading GameLoop::read_clock() { return kit_.read_clock(); }

void GameLoop::record(const GameEvent& event) {
  if (outputs_) outputs_->event(event);
  if (on_event) on_event(event);
}

void GameLoop::start_entry(const QueueEntry& entry) {
  if (outputs_) outputs_->tone(kit_.ticks_done(), entry);
  if (tone_) tone_->start_entry(entry);
}

void GameLoop::silence() {
  if (outputs_) outputs_->silenced(kit_.ticks_done());
  if (tone_) tone_->silence();
}

void GameLoop::typed(Key key, Press press) {
  if (press == Press::New) ++presses_;
  if (watching()) {
    stop_asked_ |= key == Key{27, 0} || key == Key{3, 0};  // Esc, Ctrl-C
  } else {
    kit_.push_key(key);
  }
}

void GameLoop::time_lost() {
  if (player_) player_->forget_lost_time();
}

void GameLoop::check_stop() {
  if (stop_asked_) throw StopRun{GameEnd::Stopped};
  if (std::optional<GameOutcome> stopped = surface_.stopped()) {
    // Ctrl-C while a script is watched stops the watching, as Esc does.
    if (watching() && stopped->end == GameEnd::Interrupt) throw StopRun{GameEnd::Stopped};
    throw StopRun{stopped->end, stopped->status, std::move(stopped->message)};
  }
}

void GameLoop::idle() {
  begin_wait();
  if (player_) return scripted_wait();
  kit_.wait_begins();
  if (on_idle) on_idle();
  rest(WaitPlan::sleep_ms(kit_, sound_playing_ ? TuneCare::LookForItsEnd : surface_.tune_care(*this)));
  kit_.run_real_ticks();
  check_stop();
}

void GameLoop::begin_wait() {
  check_stop();
  surface_.show(*this);
  start_sound();
}

void GameLoop::scripted_wait() {
  int ms = player_->wait_ms();
  do {
    surface_.sleep(ms, *this);
    begin_wait();
  } while ((ms = player_->wait_ms()) > 0);
  player_->pass_time();
  if (pace_ == Pace::AsFast) {
    if (outputs_) {
      if (std::string error = outputs_->check(kit_.ticks_done()); !error.empty())
        throw StopRun{GameEnd::Error, 1, std::move(error)};
    }
    if (std::string error = surface_.shots_due(player_->shots()); !error.empty())
      throw StopRun{GameEnd::Error, 1, std::move(error)};
  }
  player_->take_lines();
  if (on_idle) on_idle();
  if (player_->used_up() && player_->play_out_tune()) throw StopRun{GameEnd::ScriptEnded};
}

void GameLoop::start_sound() {
  if (!sound_ || sound_settled_) return;
  if (!sound_sought_) {
    sound_sought_ = true;
    sound_->seek();
  }
  // With the test clock (a watched script runs on it too) the tick runs on it, as in a
  // headless replay, whether or not a device plays.
  const DeviceTicks ticks = kit_.testing() ? DeviceTicks::Follows : DeviceTicks::Runs;
  // On the real clock the device takes the tick over from the clock, where it is now.
  kit_.run_real_ticks();
  if (sound_->start_if_found([this] { return kit_.ticks_done(); }, ticks)) {
    sound_playing_ = sound_settled_ = true;
    if (ticks == DeviceTicks::Runs) {
      kit_.set_real_ticks(RealTicks::ByDevice);
      kit_.set_device_ticks([device = sound_] { return device->ticks_run(); });
    }
  } else if (std::string why = sound_->missing(); !why.empty()) {
    sound_settled_ = true;
    surface_.sound_missing(why);
  }
}

void GameLoop::rest(int ms) {
  const bool hold = sound_playing_ && ms == WaitPlan::until_input && !kit_.music_playing() && sound_->quiet();
  if (hold) sound_->hold();
  surface_.sleep(ms, *this);
  if (hold) sound_->release();
}

GameOutcome GameLoop::finish(GameOutcome outcome) {
  if (sound_) sound_->close();
  sound_playing_ = false;
  if (player_ && pace_ == Pace::AsFast) {
    player_->take_final_shots();
    if (std::string error = surface_.shots_due(player_->shots()); !error.empty()) note_failure(outcome, error);
  }
  surface_.game_over(outcome);
  if (outputs_) outputs_->finish(outcome, kit_.ticks_done());
  return outcome;
}

GameOutcome GameLoop::play(Screen& screen) { return finish(run_game(screen, kit_.music(), *this, *this)); }

void GameLoop::hold_last_screen() {
  if (stop_asked_ || surface_.stopped()) return;
  kit_.keys().clear();
  const std::uint64_t before = presses_;
  while (presses_ == before && !stop_asked_ && !surface_.stopped()) {
    surface_.show(*this);
    if (on_idle) on_idle();
    surface_.sleep(WaitPlan::until_input, *this);
  }
}

bool watched_to_its_end(const GameLoop& loop, const GameOutcome& outcome) {
  if (!loop.watching() || outcome.status != 0) return false;
  return outcome.end == GameEnd::ScriptEnded || outcome.end == GameEnd::Farewell || outcome.end == GameEnd::Esc;
}

Played play_on(Surface& surface, Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening,
               GameLoop::Parts parts) {
  parts.surface = surface.open(screen, music, options, opening);
  RunOutput* outputs = parts.outputs;
  Recorder* recorder = parts.recorder;
  GameLoop loop(surface, music, options.test_clock, std::move(parts));
  // The game begins, a practice game with its practice lines first.
  if (outputs) outputs->begin();
  if (recorder && loop.practice_order()) recorder->practice(*loop.practice_order());
  Played played{loop.play(screen)};
  played.recording_ended = watched_to_its_end(loop, played.outcome);
  surface.ending(screen, played.outcome, played.recording_ended ? recording_held : std::string_view());
  if (played.recording_ended || surface.last_screen() == LastScreen::Always) loop.hold_last_screen();
  return played;
}

}  // namespace kalvorinth
