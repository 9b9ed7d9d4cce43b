// SPDX-License-Identifier: MIT
#pragma once
// One whole run of the game on a back-end, and how it ended.

#include <string>

#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

struct GameOutcome {
  int status = 0;      // the program's exit status
  std::string reason;  // "farewell", "esc", "error", or the back-end's own (StopRun)
  std::string message; // the service error's message, for "error"
};

// Plays the game from start-up to its end. A service error ends it with status 1 and
// its message; the screen keeps what it showed. Playback is stopped on every ending.
GameOutcome run_game(Screen& screen, MusicPlayer& music, Platform& platform, ToneGenerator& tone);

}  // namespace kalvorinth
