// SPDX-License-Identifier: MIT
#pragma once
// The 8 x 8 character font of the text screens: the project's own drawing, printable
// ASCII (codes 32 to 126). Each glyph is eight rows from the top; in each row the most
// significant bit is the leftmost pixel. Codes outside the drawn range show a blank cell.

#include <array>
#include <cstdint>

namespace kalvorinth {

using FontGlyph = std::array<std::uint8_t, 8>;

const FontGlyph& font_glyph(unsigned char code);

}  // namespace kalvorinth
