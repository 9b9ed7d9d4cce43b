// SPDX-License-Identifier: MIT
#pragma once
// What a back-end owes the kit, whole: a back-end is a Surface. The kit runs the game
// (run.h) and every wait of it (game_loop.h) and calls the functions below in the order
// they are listed; a back-end writes the ones marked "must" and may write the others.
// The headless run (platform/headless/headless.cpp) is the reference: a new back-end
// starts as a copy of it.
//
// What a back-end may add is given to the loop as parts, not written as hooks: a sound
// device (SurfaceParts), while the script player (a --script or --replay), the recorder
// (--record) and the outputs that hear the game (the trace, the sound file, the review,
// and any part that hears each answer) are the kit's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/keys_and_time.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/report.h"
#include "platform/kit/run_output.h"
#include "platform/kit/script_player.h"
#include "platform/options.h"
#include "services/game_end.h"
#include "services/input/input.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class SoundDevice;

// Why a run cannot go on: the exit status and the message.
struct Refusal {
  int status = 1;
  std::string message;
};

// What a tune that plays needs of a wait for a key.
enum class TuneCare : std::uint8_t {
  None,            // nothing: the tick catches up on waking, or a device runs it meanwhile
  LookForItsEnd,   // a sound device plays it: the wait comes back now and then to see whether
                   // it has ended, so that the device may be held still (only on the real clock)
  WallClock,       // the wall clock keeps its time: the wait comes back every hundredth
};

// Whether the last screen of a game stays until a key.
enum class LastScreen : std::uint8_t {
  OfARecording,  // only a watched recording's, which played to its end
  Always,        // every game's, unless the surface or the person watching stopped it
};

// What the loop offers a surface at a wait.
class LoopSide {
 public:
  // A key from the system (Press::Repeat: the system repeats a held key, which goes to the
  // game but does not dismiss a held last screen).
  enum class Press : std::uint8_t { New, Repeat };
  virtual void typed(Key key, Press press = Press::New) = 0;
  // Real time went by outside the game (a suspended terminal): a watched script does not
  // hurry to make it up.
  virtual void time_lost() = 0;
  // Whether a script is watched (the person's keys only stop it), the game waits for a
  // key, and the test clock runs.
  bool watching() const { return watching_; }
  bool waiting_for_key() const { return kit_.waiting_for_key(); }
  bool testing() const { return kit_.testing(); }

 protected:
  LoopSide(const KeysAndTime& kit, bool watching) : kit_(kit), watching_(watching) {}
  ~LoopSide() = default;

 private:
  const KeysAndTime& kit_;
  bool watching_;
};

// What the run tells a surface as it opens.
struct Opening {
  // A script is watched (--replay).
  bool watching = false;
  // The files that take their names together when the run has succeeded, which the
  // surface's own files join (the headless run's shots).
  PendingFiles* pending = nullptr;
};

// What a surface adds to the loop; each may be nothing.
struct SurfaceParts {
  // Sought after the first frame, started at a later wait, held still while a wait for a
  // key has nothing to sound, closed at the end (sound_device.h).
  SoundDevice* sound = nullptr;
  // Sounds the entries the kit's tick starts, beside the outputs that hear them; a sound
  // device's own when nothing is given.
  ToneGenerator* tone = nullptr;
  // Who runs the tick on the real clock: the page's audio node runs it (ByDevice).
  RealTicks real_ticks = RealTicks::OnClock;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // --- What it is ------------------------------------------------------------------------
  // Must: its name in a recording's words ("the window").
  virtual std::string_view name() const = 0;
  // Must: how it plays a script, and so the flag that gives it (AsFast --script, Watched --replay).
  virtual Pace script_pace() const = 0;

  // --- The start of the run (run.h's steps 2 and 4) --------------------------------------
  // Must: before any output is made, whether it can start here; if not, why.
  virtual std::optional<Refusal> prepare(const Options& options, const Script* script) = 0;
  // Must: its display, keys and speaker for the game on screen, which it keeps until
  // close(). A failure (a std::exception) ends the run with its message and status 1.
  virtual SurfaceParts open(Screen& screen, MusicPlayer& music, const Options& options, const Opening& opening) = 0;

  // --- Every wait of the game (game_loop.h), in this order ---------------------------------
  // May: how the run was stopped here (the window closed, a signal, a hang-up); nothing
  // while it goes on. Asked before and after every sleep.
  virtual std::optional<GameOutcome> stopped() { return std::nullopt; }
  // Must: shows the frame when the screen changed (or the display needs it again).
  virtual void show(LoopSide& loop) = 0;
  // May: the sound device was sought and none plays (why says why); said once.
  virtual void sound_missing(const std::string& why) { (void)why; }
  // May: at a live wait, once the kit's clock and tick have moved, what a tune needs of it.
  virtual TuneCare tune_care(LoopSide& loop) {
    (void)loop;
    return TuneCare::None;
  }
  // Must: sleeps at most ms (WaitPlan::until_input: until input comes; 0: not at all),
  // taking the system's events, and its keys into loop.typed().
  virtual void sleep(int ms, LoopSide& loop) = 0;
  // May: with a script played as fast as it goes (the headless run's), the shots due
  // (names) once its time has passed at a wait, and at the end those that follow its last
  // line taken: written and emptied, or the error that ends the run.
  virtual std::string shots_due(std::vector<std::string>& names) {
    (void)names;
    return {};
  }
  // May: the description of the question being asked (--describe), beside the picture;
  // empty once it no longer stands. Each surface says it its own way; the headless run
  // does not.
  virtual void show_description(const std::string& text) { (void)text; }
  // May: before the game takes a key, keys the system holds for it (the page's; the
  // others take theirs as they sleep).
  virtual void collect_keys(LoopSide& loop) { (void)loop; }

  // --- The end of the run (run.h's steps 5 to 8) -----------------------------------------
  // May: its own end of the game, before the sound device is closed and the outputs are
  // finished, which may wait (a sound server that never answers): the terminal is left
  // here, unless its last screen is to be held.
  virtual void game_over(GameOutcome& outcome, const LoopSide& loop) {
    (void)outcome;
    (void)loop;
  }
  // May: whose last screen stays until a key.
  virtual LastScreen last_screen() const { return LastScreen::OfARecording; }
  // May: once the outputs are finished, what it shows of the end before the last screen
  // is held (the window: a failure's message); note: what it says outside the picture
  // while the last screen is held, empty for nothing.
  virtual void ending(Screen& screen, const GameOutcome& outcome, std::string_view note) {
    (void)screen;
    (void)outcome;
    (void)note;
  }
  // May: lets go of everything; called on every path once prepare() has been.
  virtual void close() {}
  // Must: whether the last text screen and the review are printed into the terminal that
  // started the program.
  virtual TextEcho echo(const GameOutcome& outcome) const = 0;
};

}  // namespace kalvorinth
