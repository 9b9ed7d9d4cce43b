// SPDX-License-Identifier: MIT
// Prints the page's table of question descriptions (--describe on the other surfaces) as
// JavaScript, from the map's facts that the other back-ends read at start-up: the same
// words, computed once from the outline and the label points. The web build runs it with
// node and puts its output in front of later.js, which says them with each question.

#include <cstdio>
#include <string>

#include "quiz/map_facts.h"
#include "quiz/region_table.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

int main() {
  using namespace kalvorinth;
  RegionTable regions;
  load_region_table(regions);
  const MapFacts facts(regions);
  std::string js =
      "// SPDX-License-Identifier: MIT\n"
      "// Generated from quiz/map_facts.cpp (the map's outline and label points) by\n"
      "// platform/web/descriptions.cpp during the web build; do not edit.\n"
      "// Each question's description by quiz mode, then by region index from 1.\n"
      "var KalvorinthDescriptions = {\n";
  for (const int mode : {1, 2}) {
    js += "  " + std::to_string(mode) + ": [\n";
    const int last = mode == 2 ? RegionTable::last_state : RegionTable::size;
    for (int index = 1; index <= last; ++index) js += "    " + quoted(describe_region(facts, regions, index, mode)) + ",\n";
    js += "  ],\n";
  }
  js += "};\n";
  std::fputs(js.c_str(), stdout);
  return 0;
}
