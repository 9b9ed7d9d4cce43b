// SPDX-License-Identifier: MIT
#pragma once
// The page's loop: the waits of a live game over the kit's keys and time, and nothing of a
// script, a sound device or a held last screen. Every other surface runs on the one game
// loop (game_loop.h); the page keeps this smaller one for its code budget (its module must
// stay within 64 KiB gzipped before its first frame, where the one loop costs some 700
// bytes more), with the same wait plan (WaitPlan) and the same steps of a live wait.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/kit/game_loop.h"
#include "platform/kit/keys_and_time.h"
#include "platform/kit/recorder.h"
#include "platform/kit/run_output.h"
#include "quiz/program.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class LiveLoop : public Platform {
 public:
  // test_clock: where the test clock starts, nothing for the local time of day. outputs
  // hear the game, the kit feeds the recorder; either may be nothing.
  LiveLoop(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_clock, RunOutput* outputs,
           Recorder* recorder, RealTicks real_ticks = RealTicks::OnClock)
      : kit_(music, tone, test_clock, real_ticks), outputs_(outputs) {
    kit_.set_recorder(recorder);
  }
  ~LiveLoop() override;

  std::optional<Key> take_key() final;
  ClockReading read_clock() final;
  // As the one loop's live wait: the frame shown; the kit's clock and tick move; what a
  // tune needs; the sleep of the wait plan; the tick catches up.
  void idle() final;
  void record(const GameEvent& event) final;

  // The end of the game: the page's own (game_over), then the outputs finished.
  GameOutcome finish(GameOutcome outcome);
  // Plays the whole game on screen and finishes it.
  GameOutcome play(Screen& screen);

 protected:
  // The page's part, as a Surface's (surface.h): shows the frame when it changed; sleeps
  // at most ms, WaitPlan::until_input until the page has something; what a tune needs of
  // a live wait; keys the page holds, before the game takes one; its end of the game.
  virtual void show() = 0;
  virtual void sleep(int ms) = 0;
  virtual TuneCare tune_care() { return TuneCare::None; }
  virtual void collect_keys() {}
  virtual void game_over(GameOutcome& outcome) { (void)outcome; }

  // A key the page has gathered: into the buffer.
  void key_typed(Key key) { kit_.push_key(key); }
  // The tick started an entry or silenced the tone: the outputs hear it.
  void tone_started(const QueueEntry& entry);
  void tone_silenced();

  KeysAndTime& kit() { return kit_; }
  const KeysAndTime& kit() const { return kit_; }

 private:
  KeysAndTime kit_;
  RunOutput* outputs_;
};

}  // namespace kalvorinth
