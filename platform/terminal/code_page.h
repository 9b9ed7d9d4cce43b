// SPDX-License-Identifier: MIT
#pragma once
// Code page 850, the character set of the game's keys and texts, and its Unicode forms,
// so that UTF-8 typed in a terminal reaches the game as the codes it knows and text
// screens come out as the characters they hold.

#include <cstdint>
#include <string>

namespace kalvorinth {

// The code-page-850 code of a Unicode character, or 0 when the code page lacks it.
// Codes 1 to 127 are ASCII and stand for themselves.
unsigned char code_for_unicode(std::uint32_t code_point);

// The Unicode character of a code from 128 to 255; below 128 the code itself.
std::uint32_t unicode_for_code(unsigned char code);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace kalvorinth
