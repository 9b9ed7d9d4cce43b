// SPDX-License-Identifier: MIT
#pragma once
// Code page 850, the character set of the game's keys and texts, and UTF-8, the form in
// which windows, terminals and browsers hand characters over: every back-end maps between
// the two with these.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvorinth {

// The code-page-850 code of a Unicode character, or 0 when the code page lacks it.
// Codes 1 to 127 are ASCII and stand for themselves.
unsigned char code_for_unicode(char32_t code_point);

// The Unicode character of a code from 128 to 255; below 128 the code itself.
char32_t unicode_for_code(unsigned char code);

// The UTF-8 form of a Unicode character into out, which has room for four bytes; returns
// how many it took.
std::size_t utf8_bytes(char32_t code_point, char* out);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t code_point);

// What the bytes at the start of a UTF-8 text hold.
struct Utf8Step {
  enum class Kind : std::uint8_t {
    Character,   // a whole character, `length` bytes long
    Broken,      // `length` bytes that make no character: to be dropped
    Unfinished,  // the start of a character whose other bytes have not come yet
  };
  Kind kind = Kind::Unfinished;
  std::size_t length = 0;
  char32_t character = 0;
};

// Decodes the first character of `bytes` (which must not be empty). A text that arrives
// in pieces keeps an unfinished character until its next piece; a whole text drops it.
// Overlong forms, surrogates and anything beyond U+10FFFF are broken.
Utf8Step next_utf8(std::string_view bytes);

}  // namespace kalvorinth
