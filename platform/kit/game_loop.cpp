// SPDX-License-Identifier: MIT
#include "platform/kit/game_loop.h"

#include <string>
#include <utility>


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

GameLoop::GameLoop(Surface& surface, MusicPlayer& music, Parts parts)
    : LoopSide(kit_, parts.script && parts.script->pace() == Pace::Watched),
      surface_(surface),
      kit_(music, *this, parts.script ? ScriptPlayer::start_of_run : parts.test_clock, parts.surface.real_ticks),
      outputs_(parts.outputs),
      tone_(parts.surface.tone ? parts.surface.tone : parts.surface.sound ? &parts.surface.sound->tone() : nullptr),
      sound_(parts.surface.sound),
      player_(parts.script),
      practice_(parts.practice) {
  kit_.set_recorder(parts.recorder);
  if (player_) player_->attach(kit_);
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
  std::optional<GameOutcome> stopped = stop_asked_ ? GameOutcome{GameEnd::Stopped, 0, {}} : surface_.stopped();
  if (!stopped) return;
  // Ctrl-C while a script is watched stops the watching, as Esc does.
  if (stopped->end == GameEnd::Interrupt && watching()) *stopped = {GameEnd::Stopped, 0, {}};
  throw StopRun{stopped->end, stopped->status, std::move(stopped->message)};
}

void GameLoop::idle() {
  begin_wait();
  if (player_) return player_->take_wait(*this);
  kit_.wait_begins();
  if (on_idle) on_idle();
  rest(WaitPlan::sleep_ms(kit_, sound_ && sound_->playing() ? TuneCare::LookForItsEnd : surface_.tune_care(*this)));
  kit_.run_real_ticks();
  check_stop();
}

void GameLoop::begin_wait() {
  check_stop();
  surface_.show(*this);
  start_sound();
}

void GameLoop::sleep_and_look(int ms) {
  surface_.sleep(ms, *this);
  begin_wait();
}

void GameLoop::lines_taken() {
  if (on_idle) on_idle();
}

void GameLoop::start_sound() {
  if (sound_) sound_->frame_shown(kit_, surface_);
}

void GameLoop::rest(int ms) {
  const bool held = sound_ && sound_->hold_for(ms, kit_);
  surface_.sleep(ms, *this);
  if (held) sound_->release();
}

GameOutcome GameLoop::finish(GameOutcome outcome) {
  // The shots that follow the last line taken (a failure to write them is the surface's
  // to note, at its end).
  if (player_ && player_->pace() == Pace::AsFast) {
    player_->take_final_shots();
    surface_.shots_due(player_->shots());
  }
  // The surface's own end first: closing the sound device may wait (a sound server that
  // never answers), so the terminal is left before it.
  surface_.game_over(outcome, *this);
  if (sound_) sound_->game_over();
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
  return watched_to_its_end(loop.watching(), outcome);
}

bool watched_to_its_end(bool watching, const GameOutcome& outcome) {
  if (!watching || outcome.status != 0) return false;
  return outcome.end == GameEnd::ScriptEnded || outcome.end == GameEnd::Farewell || outcome.end == GameEnd::Esc;
}

Played play_on(Surface& surface, Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening,
               GameLoop::Parts parts) {
  parts.surface = surface.open(screen, music, options, opening);
  RunOutput* outputs = parts.outputs;
  Recorder* recorder = parts.recorder;
  const PracticeOrder* practice = parts.practice;
  parts.test_clock = options.test_clock;
  GameLoop loop(surface, music, std::move(parts));
  // The game begins; a practice game's recording with its practice lines, before any key.
  if (outputs) outputs->begin();
  if (practice && recorder) recorder->practice(*practice);
  Played played{loop.play(screen)};
  played.recording_ended = watched_to_its_end(loop, played.outcome);
  surface.ending(screen, played.outcome, played.recording_ended ? recording_held : std::string_view());
  if (played.recording_ended || surface.last_screen() == LastScreen::Always) loop.hold_last_screen();
  return played;
}

}  // namespace kalvorinth
