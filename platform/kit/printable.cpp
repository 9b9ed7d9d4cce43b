// SPDX-License-Identifier: MIT
#include "platform/kit/printable.h"

#include "platform/kit/code_page.h"

namespace kalvorinth {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Characters that change the order or the lines in which a terminal shows a text, or that
// show nothing at all (a byte-order mark, the zero-width spaces and joiners).
bool reorders(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         c == 0xFEFF;
}

void append_escape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default:
      out += "\\x";
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 15];
  }
}

}  // namespace

std::string printable(std::string_view text, std::size_t longest) {
  std::string out;
  std::size_t shown = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (shown == longest) {
      out += "...";
      break;
    }
    ++shown;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte >= 0x80) {
      const Utf8Step step = next_utf8(text.substr(at));
      // C1 controls (U+0080 to U+009F) act as escape sequences in some terminals.
      if (step.kind == Utf8Step::Kind::Character && step.character >= 0xA0) {
        if (reorders(step.character)) {
          out += "\\u{";
          for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(step.character >> shift) & 15];
          out += '}';
        } else {
          out.append(text.substr(at, step.length));
        }
        at += step.length;
        continue;
      }
    }
    append_escape(out, byte);
    ++at;
  }
  return out;
}

}  // namespace kalvorinth
