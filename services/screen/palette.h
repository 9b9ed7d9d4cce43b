// SPDX-License-Identifier: MIT
#pragma once
// What the colour numbers look like: the usual four-colour adapter colours.
// Shared by every back-end and the screen dumps, so they show the same shades.

#include <array>
#include <cstdint>

namespace kalvorinth {

class Screen;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The sixteen colours of the adapter, by their numbers: black, blue, green, cyan, red,
// magenta, brown, light grey, then the bright forms.
inline constexpr std::array<Rgb, 16> adapter_colours{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The colour that a pixel of colour number 0 to 3 shows under the screen's colours.
Rgb colour_rgb(const Screen& screen, int colour_number);
// The sixteen background colours.
Rgb background_rgb(int background);
// The text mode's characters and their background.
constexpr Rgb text_foreground{0xAA, 0xAA, 0xAA};
constexpr Rgb text_background{0x00, 0x00, 0x00};

}  // namespace kalvorinth
