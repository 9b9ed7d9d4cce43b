// SPDX-License-Identifier: MIT
#pragma once
// Text from outside (a script's line, a flag, a file name) made safe to print in a message:
// nothing in it can move the cursor, change colours or run on over the screen.

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvorinth {

// text with control bytes, bytes that make no UTF-8 character and the characters that
// reorder a line or show nothing (a byte-order mark) shown escaped (\t, \r, \n, \xNN,
// \u{NNNN}); everything else, a backslash too, as it was typed (a Windows path, a name with
// a backslash), for a backslash moves nothing on a terminal. At most longest characters are
// shown; a longer text is cut and ends with "...".
std::string printable(std::string_view text, std::size_t longest = 60);
// A file's name in a message: long enough to recognise, never more than a line.
inline std::string printable_path(std::string_view path) { return printable(path, 200); }

}  // namespace kalvorinth
