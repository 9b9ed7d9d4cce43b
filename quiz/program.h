// SPDX-License-Identifier: MIT
#pragma once
// One whole run of the game on a back-end, and how it ended.

#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// Plays the game from start-up to its end: the farewell, Esc, or the back-end's own end
// (StopRun). A service error ends it with GameEnd::Error, status 1 and its message; the
// screen keeps what it showed. Playback is stopped on every ending.
GameOutcome run_game(Screen& screen, MusicPlayer& music, Platform& platform, ToneGenerator& tone);

}  // namespace kalvorinth
