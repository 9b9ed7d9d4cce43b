// SPDX-License-Identifier: MIT
#pragma once
// Text from outside (a script's line, a flag, a file name) made safe to print in a message:
// nothing in it can move the cursor, change colours or run on over the screen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvorinth {

// How a backslash is shown: doubled, so that it never passes for the start of an escape, or
// as it is, in a file's name on Windows, where it separates the folders.
enum class Backslash : std::uint8_t { Doubled, AsTyped };
#ifdef _WIN32
inline constexpr Backslash backslash_in_paths = Backslash::AsTyped;
#else
inline constexpr Backslash backslash_in_paths = Backslash::Doubled;
#endif

// text with control bytes, bytes that make no UTF-8 character and the characters that
// reorder a line or show nothing (a byte-order mark) shown escaped (\t, \r, \n, \xNN,
// \u{NNNN}), and a backslash as backslash says. At most longest characters are shown; a
// longer text is cut and ends with "...".
std::string printable(std::string_view text, std::size_t longest = 60, Backslash backslash = Backslash::Doubled);
// A file's name in a message: long enough to recognise, never more than a line.
inline std::string printable_path(std::string_view path) { return printable(path, 200, backslash_in_paths); }

}  // namespace kalvorinth
