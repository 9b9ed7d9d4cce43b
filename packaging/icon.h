// SPDX-License-Identifier: MIT
#pragma once
// The program's icon, drawn from the game's own map: the outline of the states, filled
// alternately in the two palette colours, on the screen's black, in a square of any size.

#include <cstdint>
#include <vector>

namespace kalvorinth {

enum class IconShape : std::uint8_t {
  Tile,      // a black tile with rounded corners, the map across it
  Maskable,  // black to the edges, the map inside the middle circle that any mask keeps
  Recording,  // a recording of a game: the tile, and a white triangle that plays it at its corner
};

// size x size pixels, RGBA, 8 bits each, row by row from the top.
std::vector<std::uint8_t> icon_rgba(int size, IconShape shape = IconShape::Tile);

}  // namespace kalvorinth
