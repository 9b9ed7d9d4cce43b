// SPDX-License-Identifier: MIT
#pragma once
// How many colours the terminal shows, and the escape sequences that ask for them. A
// colour is kept as a number that already says how it is written: a 24-bit value, an
// entry of the 256-colour palette, one of the sixteen standard colours, or the
// terminal's own default.

#include <cstdint>
#include <string>

#include "platform/options.h"
#include "services/screen/palette.h"

namespace kalvorinth {

enum class ColourDepth : std::uint8_t { TrueColour, Palette256, Palette16 };

// How colour numbers look in the terminal: the screen's own colours, or, where the
// person asked for no colour (NO_COLOR), four shades of grey by colour number and the
// terminal's own colours for text.
enum class ColourScheme : std::uint8_t { Colours, FourShades };

struct ColourChoice {
  ColourDepth depth = ColourDepth::TrueColour;
  ColourScheme scheme = ColourScheme::Colours;
  friend constexpr bool operator==(ColourChoice, ColourChoice) = default;
};

// A function that reads one environment variable (nullptr when unset), so the choice can
// be tested without changing the process's environment.
using EnvironmentLookup = const char* (*)(const char* name);

// The colours the terminal has, from the environment: 24-bit where COLORTERM says so or
// the terminal is one known to show it (tmux passes it on or converts it itself), the
// 256-colour palette where TERM names it or is an xterm, the sixteen colours otherwise.
// NO_COLOR (set and not empty) gives the four shades. A flag other than auto overrides.
ColourChoice choose_colours(TerminalColours flag, EnvironmentLookup lookup);

// The colour that stands for "the terminal's own default".
constexpr std::uint32_t default_colour = 0x1000000;

// The written form of an RGB colour at this depth: the closest entry of the palette.
std::uint32_t terminal_colour(Rgb colour, ColourDepth depth);
// The closest of the 256-colour palette's fixed entries (16 to 255) and of the sixteen
// standard colours (in the adapter's shades, which is what the standard names mean).
int nearest_256(Rgb colour);
int nearest_16(Rgb colour);

// Appends the parameters that set the foreground (layer '3') or background ('4') colour,
// without the CSI and the final 'm'.
void append_colour_parameters(std::string& out, char layer, std::uint32_t colour);
void append_number(std::string& out, unsigned n);

}  // namespace kalvorinth
