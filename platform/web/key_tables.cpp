// SPDX-License-Identifier: MIT
// Prints the page's copy of the code page and the key table as JavaScript, from the tables
// that the other back-ends use. The web build runs it with node and puts its output in
// front of page.js.

#include <cstdio>
#include <string>

#include "platform/kit/code_page.h"
#include "platform/kit/key_table.h"

namespace {

// A key as the page hands it to the program: the character code plus 256 times the
// scan code; -1 for none.
int page_key(kalvorinth::Key key) { return key == kalvorinth::Key{} ? -1 : key.code + 256 * key.scan; }

}  // namespace

int main() {
  using namespace kalvorinth;
  std::string js =
      "// SPDX-License-Identifier: MIT\n"
      "// Generated from platform/kit/code_page.cpp and platform/kit/key_table.cpp by\n"
      "// platform/web/key_tables.cpp during the web build; do not edit.\n"
      "var KalvorinthKeys = {\n"
      "  // Characters 128 to 255 of code page 850, in order.\n"
      "  codePageHigh:\n";
  for (int row = 0; row < 8; ++row) {
    js += "    '";
    for (int code = 128 + 16 * row; code < 144 + 16 * row; ++code) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unicode_for_code(static_cast<unsigned char>(code))));
      js += escape;
    }
    js += row < 7 ? "' +\n" : "',\n";
  }
  js +=
      "  // The keys without a character of their own (and Enter, Esc, Backspace, Tab) by their\n"
      "  // KeyboardEvent.key, plain and with Shift: the character code plus 256 times the scan\n"
      "  // code, -1 for none.\n"
      "  named: {\n";
  for (const KeyRow& row : key_rows()) {
    if (row.dom_name.empty()) continue;
    js += "    " + std::string(row.dom_name) + ": [" + std::to_string(page_key(row.plain)) + ", " +
          std::to_string(page_key(row.shift)) + "],\n";
  }
  js += "  },\n};\n";
  std::fputs(js.c_str(), stdout);
  return 0;
}
