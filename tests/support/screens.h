// SPDX-License-Identifier: MIT
#pragma once
// The screens the tests and the benchmarks draw on: the game's question screen for a
// region, as the game draws it, and the colours of its graphics screens.

#include <array>
#include <cstdint>
#include <string_view>

#include "quiz/region_table.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The regions as the game loads them, loaded once.
const RegionTable& regions();

// The question screen of the first quiz mode for a region: the frame, the heading and the
// map, the region filled in colour 1.
Screen question_screen(int region);

// Where the game spells its words: the pen before the first glyph (which goes one advance
// to its right), in the panel of the answer line, CORRECT or WRONG, and the two names.
enum class Spot : std::uint8_t { Answer, Verdict, LowerLeft, LowerRight };
// The screen with a word spelled in the game's glyphs at a spot, labelled as the game
// labels it; the answer line's cursor after it when asked for.
enum class Cursor : std::uint8_t { Hidden, Shown };
Screen spelled(Screen screen, Spot spot, std::string_view word, Cursor cursor = Cursor::Hidden);

// What the colour numbers 0 to 3 show on the game's graphics screens.
std::array<Rgb, 4> game_colours();

}  // namespace kalvorinth
