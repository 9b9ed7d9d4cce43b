// SPDX-License-Identifier: MIT
#pragma once
// One run of the program's game on a surface (surface.h: the window, the terminal, the
// headless run), in the same order on each:
//   1. the script: --script, played as fast as it goes (headless), or --replay, watched
//   2. prepare: whether the surface can start here (a display, a terminal, a shots folder)
//   3. the outputs the flags ask for are made: the sound file, the trace, the recording
//   4. open: the surface's display, keys and speaker; the game loop over it, given its parts
//   5. the game is played, then finished: the surface's own end, then the outputs'
//   6. the end shown: what the surface shows of it (the window: a failure), then the last
//      screen until a key (every game's in the window, a watched recording's everywhere)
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
#include "platform/kit/surface.h"
#include "platform/options.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The whole run; returns the program's exit status.
int run_surface(Surface& surface, const Options& options);

}  // namespace kalvorinth
