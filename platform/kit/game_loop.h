// SPDX-License-Identifier: MIT
#pragma once
// The one loop that runs every game, on every surface: the Platform the game is given. It
// holds the back-end through its contract (surface.h) and is given its parts: the sound
// device, the script player (a script played or watched), the recorder and the outputs.
// The order of a wait, how long it sleeps, a script's lines, the events and tones the
// outputs hear, the last screen held until a key and the end of the game are decided here,
// once.
//
// At every wait of the game, idle():
//   the run may end here (stopped()); the frame is shown; the sound device is sought after
//   the first frame and started once it is found
//   live:    the kit's clock and tick move; what a tune needs (tune_care()); sleep (the
//            wait plan), the sound device held still while a wait for a key has nothing
//            to sound; the tick catches up; the run may end here
//   script:  sleep, stopped(), show until real time has caught up with the script (at
//            once when played as fast as it goes); the script's time passes; the outputs
//            are checked and the shots due written (as fast); its lines are taken; the end
//            of the script ends the run (GameEnd::ScriptEnded)

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/keys_and_time.h"
#include "platform/kit/recorder.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/run_output.h"
#include "platform/kit/script_player.h"
#include "platform/kit/sound_device.h"
#include "platform/kit/surface.h"
#include "quiz/program.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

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
  static int sleep_ms(const KeysAndTime& kit, TuneCare care);
};

class GameLoop : public Platform, public ToneGenerator, private LoopSide {
 public:
  // What the run gives the loop beside the surface; each may be nothing.
  struct Parts {
    // The surface's own (Surface::open()).
    SurfaceParts surface{};
    // Where the test clock starts, nothing for the local time of day.
    std::optional<long long> test_clock{};
    // The outputs that hear the game, and the recorder the kit feeds.
    RunOutput* outputs = nullptr;
    Recorder* recorder = nullptr;
    // A script to play (Pace::AsFast: the headless run, as fast as it goes) or to watch
    // (--replay: only Esc or Ctrl-C of the person's keys reach it, and they stop the
    // watching), which takes every wait of the game. A script always runs on the test
    // clock from the start of a replay.
    ScriptPart* script = nullptr;
    // A practice game's regions, which outlive the loop; nothing for the game's own draw.
    const PracticeOrder* practice = nullptr;
  };

  GameLoop(Surface& surface, MusicPlayer& music, Parts parts);
  ~GameLoop() override;

  // The game's Platform.
  std::optional<Key> take_key() override;
  ClockReading read_clock() override;
  void idle() override;
  void record(const GameEvent& event) override;
  // The tone generator the kit's tick drives: the outputs hear each entry, and the
  // surface's tone (a sound device's) sounds it.
  void start_entry(const QueueEntry& entry) override;
  void silence() override;

  // The end of the game: the sound device closed, the last shots of a script played as
  // fast written, the surface's own end (game_over), then the outputs finished in order. Returns how the run ended: an output that could not be
  // finished makes it a failure (see note_failure).
  GameOutcome finish(GameOutcome outcome);
  // Plays the whole game on screen and finishes it.
  GameOutcome play(Screen& screen);
  // After the game: the last screen stays until a key, unless the run was stopped (the
  // surface's stopped(), or the watching stopped). Keys typed before it do not end it.
  void hold_last_screen();

  // A practice game asks these regions (see PracticeOrder).
  const PracticeOrder* practice_order() const override { return practice_; }

  using LoopSide::watching;
  // Whether the person watching asked to stop (Esc or Ctrl-C).
  bool stop_asked() const { return stop_asked_; }
  using LoopSide::waiting_for_key;
  std::size_t keys_waiting() { return kit_.keys().size(); }
  // The tick reached.
  std::uint64_t ticks() const { return kit_.ticks_done(); }

  // For the script player, which takes every wait of the game in place of a live one
  // (ScriptPart::take_wait()): the surface's sleep of ms, then the start of a wait (the
  // run may end, the frame is shown); the outputs that hear the game (nothing for none);
  // the surface; the lines due at a wait were taken.
  void sleep_and_look(int ms);
  RunOutput* outputs() { return outputs_; }
  Surface& surface() { return surface_; }
  void lines_taken();
  KeysAndTime& kit() { return kit_; }

  // For tests: called at every wait once the frame is shown (live, before the sleep;
  // with a script, once its lines are taken; while the last screen is held, before its
  // sleep), and at every event the game reports.
  std::function<void()> on_idle;
  std::function<void(const GameEvent&)> on_event;

 private:
  // The loop's side of a wait, for the surface.
  void typed(Key key, Press press) override;
  void time_lost() override;

  // Ends the run when the surface or the person watching stopped it.
  void check_stop();
  // The start of every wait, and of every look at the system while a script is watched:
  // the run may end; the frame is shown; the sound device is sought or started.
  void begin_wait();

  // The surface's sleep, the sound device held still meanwhile where nothing is left to
  // sound and only input ends the wait.
  void rest(int ms);
  // After a frame is shown: the sound device sought the first time, started once found.
  void start_sound();

  Surface& surface_;
  KeysAndTime kit_;
  RunOutput* outputs_;
  ToneGenerator* tone_;
  SoundDevice* sound_;
  ScriptPart* player_;
  const PracticeOrder* practice_;
  bool stop_asked_ = false;
  std::uint64_t presses_ = 0;   // keys pressed, for the held last screen
};

// A watched recording (--replay) that played to its end, however the recorded game ended
// (its script used up, the farewell, the game's own Esc), holds its last screen until a key,
// and says so outside the picture: the window in its title (which says while it plays
// that a recording is watched), the terminal beside the picture where it has a row to
// spare, and the run in a line once the surface has closed.
bool watched_to_its_end(const GameLoop& loop, const GameOutcome& outcome);
bool watched_to_its_end(bool watching, const GameOutcome& outcome);
inline constexpr std::string_view watching_a_recording = "watching a recording";
inline constexpr std::string_view recording_held = "the recording has ended; press a key";
inline constexpr std::string_view recording_ended = "the recording has ended";

// How a game on a surface ended, and whether it was a watched recording played to its end.
struct Played {
  GameOutcome outcome;
  bool recording_ended = false;
};

// The middle of every run (run.h's steps 4 to 6), the page's too: the surface opened, the
// loop made over it with the run's parts (parts.surface is what open() gives), the outputs
// begun (and a practice game's recording given its practice lines), the game played and
// finished, its end shown, and the last screen held until a key where it stays. A failure of the surface (a std::exception) reaches the caller, which
// closes the surface.
Played play_on(Surface& surface, Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening,
               GameLoop::Parts parts);

}  // namespace kalvorinth
