// SPDX-License-Identifier: MIT
#pragma once
// The screens the tests and the benchmarks draw on: the game's question screen for a
// region, as the game draws it, and the colours of its graphics screens.

#include <array>

#include "quiz/region_table.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The regions as the game loads them, loaded once.
const RegionTable& regions();

// The question screen of the first quiz mode for a region: the frame, the heading and the
// map, the region filled in colour 1.
Screen question_screen(int region);

// What the colour numbers 0 to 3 show on the game's graphics screens.
std::array<Rgb, 4> game_colours();

}  // namespace kalvorinth
