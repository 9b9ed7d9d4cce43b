// SPDX-License-Identifier: MIT
#pragma once
// How a game runs on any back-end: the Platform the game is given is a LiveLoop (the page)
// or a GameLoop (the window, the terminal, the headless run), and a back-end derives from
// it to supply only its own display, keys, speaker and waits (the virtual functions
// below). The order of a wait, how long it sleeps, a script's lines (played headless or
// watched), the events and tones the outputs hear, and the end of the game are decided
// here, once.
//
// At every wait of the game, idle():
//   check_stop(), show()        the run may end here; the frame is shown; a GameLoop's sound
//                               device (sound_device.h) is sought after the first, and started
//                               once it is found
//   live:    the kit's clock and tick move; at_wait(); sleep(the wait plan), the sound
//            device held still while a wait for a key has nothing to sound; the tick
//            catches up; check_stop()
//   script:  sleep(), check_stop(), show() until real time has caught up with the
//            script (at once when played headless); the script's time passes;
//            script_time_passed(); its lines are taken; the end of the script ends the
//            run (GameEnd::ScriptEnded)

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/kit/platform_kit.h"
#include "platform/kit/recorder.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/run_output.h"
#include "platform/kit/script_player.h"
#include "platform/kit/sound_device.h"
#include "quiz/program.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// What a tune that plays needs of a wait for a key.
enum class TuneCare : std::uint8_t {
  None,       // nothing: the tick catches up on waking, or a device runs it meanwhile
  EndLook,    // a sound device plays it: its end is looked for now and then, so that the
              // device may sleep once it has ended (only on the real clock)
  WallClock,  // the wall clock keeps its time: the wait comes back every hundredth
};

// The wait plan: how long a wait of the game sleeps unless something comes first.
struct WaitPlan {
  // A wait that only input ends (a key, a signal, the page's turn).
  static constexpr int until_input = -1;
  // Waits on the clock (a pause, a full note queue) look at it this often.
  static constexpr int clock_wait_ms = 10;
  // How often a wait for a key looks for the end of a tune that a device plays.
  static constexpr int tune_end_look_ms = 250;

  // A wait for a key with nothing typed sleeps until input: the test clock stands still
  // meanwhile, and the tick catches up on waking; only a tune may want a look now and
  // then. Other waits look at the clock every hundredth of a second, and with the test
  // clock do not sleep, since its time runs only as the game goes.
  static int sleep_ms(const PlatformKit& kit, TuneCare care);
};

// The waits of a live game, and what every back-end's platform shares: the keys, the
// clock, the tick, the outputs and the end of the game. The page's platform is this alone;
// the others are a GameLoop, which may also play a script.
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
  void idle() final;
  void record(const GameEvent& event) final;
  // The description of the question being asked (--describe), beside the picture; empty
  // once it no longer stands. The back-end says it its own way; the headless run does not.
  virtual void show_description(const std::string& text) { (void)text; }
  // A practice game asks these regions (see PracticeOrder); set before play().
  void set_practice(PracticeOrder order) { practice_ = std::move(order); }
  const PracticeOrder* practice_order() const final { return practice_ ? &*practice_ : nullptr; }

  // The end of the game: the back-end's own (game_over), then the outputs finished in
  // order. Returns how the run ended: an output that could not be finished makes it a
  // failure (see note_failure).
  GameOutcome finish(GameOutcome outcome);
  // Plays the whole game on screen and finishes it.
  GameOutcome play(Screen& screen);

  // The tone generator that the tick drives and the end of the game silences.
  ToneGenerator& tone() { return kit_.tone(); }
  bool waiting_for_key() const { return kit_.waiting_for_key(); }
  std::size_t keys_waiting() { return kit_.keys().size(); }
  // Whether a script is watched: the person's keys only stop it.
  virtual bool watching() const { return false; }
  // Whether the person watching asked to stop (key_typed()).
  bool stop_asked() const { return stop_asked_; }

  // For tests: called at every wait once the frame is shown (live, before the sleep;
  // with a script, once its lines are taken), and at every event the game reports.
  std::function<void()> on_idle;
  std::function<void(const GameEvent&)> on_event;

 protected:
  // The back-end's part. At the start of every wait: shows the frame when it changed.
  virtual void show() = 0;
  // Sleeps at most ms (WaitPlan::until_input: until input comes; 0: not at all), taking
  // the system's events and keys (key_typed()).
  virtual void sleep(int ms) = 0;
  // Before and after every sleep: throws StopRun when the run ends here (the window
  // closed, the terminal hung up, the watching stopped).
  virtual void check_stop() {}
  // At a live wait, once the kit's clock and tick have moved: the back-end's own look at
  // its sound, and what a tune needs of this wait.
  virtual TuneCare at_wait() { return TuneCare::None; }
  // Before the game takes a key: keys the system holds for it, into the buffer (the
  // page's). Other back-ends take theirs as they sleep.
  virtual void collect_keys() {}
  // The back-end's own end of the game, before the outputs are finished (and before a
  // GameLoop's sound device is closed, which may wait).
  virtual void game_over(GameOutcome& outcome) { (void)outcome; }
  // Takes this wait in place of a live one (GameLoop: a script's); false when it does not.
  virtual bool scripted_wait() { return false; }

  // A key from the system: into the buffer; while a script is watched, Esc or Ctrl-C
  // ask to stop the watching, and other keys are left out.
  void key_typed(Key key);
  // The tick started an entry or silenced the tone, on the game's thread: the outputs
  // hear it.
  void tone_started(const QueueEntry& entry);
  void tone_silenced();
  // The start of every wait, and of every look at the system while a script is watched.
  void begin_wait();

  // The loop's own steps at a wait, which a GameLoop takes for its sound device
  // (sound_device.h): once the frame is shown; what a tune needs of a live wait; its sleep;
  // the end of the game, before the back-end's own.
  virtual void frame_shown() {}
  virtual TuneCare tune_care() { return at_wait(); }
  virtual void rest(int ms) { sleep(ms); }
  virtual void sound_over() {}

  PlatformKit& kit() { return kit_; }
  const PlatformKit& kit() const { return kit_; }
  RunOutput* outputs() { return outputs_; }

 private:
  // A live wait: the kit's clock and tick move; returns how long it sleeps.
  int plan_live_wait();
  void end_live_wait();

  PlatformKit kit_;
  RunOutput* outputs_;
  std::optional<PracticeOrder> practice_;
  bool stop_asked_ = false;
};

// A live game, or a script played at its waits: the headless run's as fast as it goes, or
// one watched with --replay at the speed it was played.
class GameLoop : public LiveLoop {
 public:
  // What the run gives the game: the outputs that hear it, the recorder the kit feeds,
  // a script to play (the headless run, as fast as it goes) or watch (--replay: only
  // Esc or Ctrl-C of the person's keys reach it, and they stop the watching), and the
  // files that take their names when the run has succeeded (the headless run's shots).
  struct Run {
    RunOutput* outputs = nullptr;
    Recorder* recorder = nullptr;
    std::optional<Script> script;
    Pace pace = Pace::Watched;
    PendingFiles* pending = nullptr;
  };

  // A script always runs on the test clock from the start of a replay.
  GameLoop(MusicPlayer& music, ToneGenerator& tone, std::optional<long long> test_clock, Run run,
           RealTicks real_ticks = RealTicks::OnClock);

  bool watching() const override { return player_.has_value() && pace_ == Pace::Watched; }

 protected:
  // With a script, once its time has passed at a wait and before its lines are taken.
  virtual void script_time_passed() {}
  ScriptPlayer* script_player() { return player_ ? &*player_ : nullptr; }
  // The back-end's sound device, sought after the first frame (sound_device.h).
  void use_sound_device(SoundDevice& device) { sound_ = &device; }
  // The sound device was sought and none plays (why says why): the back-end says so, once,
  // and the game plays on.
  virtual void sound_missing(const std::string& why) { (void)why; }

 private:
  // The frame stays while real time catches up with the script's (not at all when played
  // as fast as it goes), then its time passes and its lines are taken.
  bool scripted_wait() override;
  // After a frame is shown: the sound device sought the first time, started once found.
  void frame_shown() override;
  TuneCare tune_care() override { return sound_playing_ ? TuneCare::EndLook : at_wait(); }
  // The back-end's sleep, the sound device held still meanwhile where nothing is left to
  // sound and only input ends the wait.
  void rest(int ms) override;
  void sound_over() override;

  Pace pace_;
  std::optional<ScriptPlayer> player_;
  SoundDevice* sound_ = nullptr;
  bool sound_sought_ = false;
  bool sound_playing_ = false;
  bool sound_settled_ = false;  // playing, or known to be missing
};

}  // namespace kalvorinth
