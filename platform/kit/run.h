// SPDX-License-Identifier: MIT
#pragma once
// One run of the program's game on a surface (the window, the terminal, the headless run),
// in the same order on each:
//   1. the script: --script, played as fast as it goes (headless), or --replay, watched
//   2. prepare: whether the surface can start here (a display, a terminal, a shots folder)
//   3. the outputs the flags ask for are made: the sound file, the trace, the recording
//   4. open: the surface's display, keys and speaker, and the platform the game runs on
//   5. the game is played, then finished: the surface's own end, then the outputs'
//   6. after: what the surface shows of the end (the window: a failure, its last screen
//      until a key; the terminal: the last screen of a watched recording until a key)
//   7. close: the surface lets go of its display, keys and speaker
//   8. the report: the last text screen and the review of the game's tests, a failure's
//      message, the exit status
// A step that fails says so in one line and ends the run: a script that cannot be read or
// parsed with status 2 (1 without memory), the rest with the surface's status (1 but for
// a shot that would overwrite an output).

#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/game_loop.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/report.h"
#include "platform/kit/script_player.h"
#include "platform/options.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// Why a run cannot go on: the exit status and the message.
struct Refusal {
  int status = 1;
  std::string message;
};

class Surface {
 public:
  virtual ~Surface() = default;
  // How the surface plays a script, and so which flag gives it: Pace::AsFast --script,
  // Pace::Watched --replay.
  virtual Pace script_pace() const = 0;
  // The surface in the words of a recording made on it ("the window").
  virtual std::string_view name() const = 0;
  // Before any output is made: whether the surface can start here; if not, why.
  virtual std::optional<Refusal> prepare(const Options& options, const Script* script) = 0;
  // Makes the display, the keys and the speaker and the platform the game runs on, which
  // the surface keeps until close(). A failure (a std::exception) ends the run with its
  // message and status 1.
  virtual GameLoop& open(Screen& screen, MusicPlayer& music, const Options& options, GameLoop::Run run) = 0;
  // Once the outputs are finished: what the surface shows of the end of the game. May fail
  // as open() does.
  virtual void after(Screen& screen, const GameOutcome& outcome) {
    (void)screen;
    (void)outcome;
  }
  // Lets go of everything; called on every path once prepare() has been.
  virtual void close() {}
  // Whether the last text screen and the review are printed into the terminal that started
  // the program.
  virtual TextEcho echo(const GameOutcome& outcome) const = 0;
};

// A watched recording (--replay) that played to its end, however the recorded game ended
// (its script used up, the farewell, the game's own Esc), holds its last screen until a key,
// and says so outside the picture: the window in its title (which says while it plays
// that a recording is watched), the terminal beside the picture where it has a row to
// spare, and the run in a line once the surface has closed.
bool watched_to_its_end(const GameLoop& loop, const GameOutcome& outcome);
inline constexpr std::string_view watching_a_recording = "watching a recording";
inline constexpr std::string_view recording_held = "the recording has ended; press a key";
inline constexpr std::string_view recording_ended = "the recording has ended";

// The whole run; returns the program's exit status.
int run_surface(Surface& surface, const Options& options);

}  // namespace kalvorinth
