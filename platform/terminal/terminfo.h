// SPDX-License-Identifier: MIT
#pragma once
// Whether the terminal can draw the game at all: the picture is placed cell by cell, so
// the terminal must move its cursor to any cell (cursor addressing, terminfo's "cup").
// The system's terminfo entry for TERM says so where there is one.

#include <optional>
#include <string_view>

#include "platform/terminal/colours.h"

namespace kalvorinth {

// "dumb" cannot draw, nor can a terminal whose terminfo entry is found and has no cursor
// addressing; a TERM with no entry here, or none at all, is taken to draw (the sequences
// the game writes are the ones every terminal of today knows).
bool terminal_can_draw(EnvironmentLookup lookup);

// Whether a compiled terminfo entry has cursor addressing; nothing when the bytes are no
// entry of the format (either size of its numbers).
std::optional<bool> entry_addresses_cursor(std::string_view entry);

}  // namespace kalvorinth
