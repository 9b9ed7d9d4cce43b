// SPDX-License-Identifier: MIT
// Prints, as C++, the owner of each pixel of the game's map (quiz/map_facts.h: a region's
// index, the outline or nothing), measured on the outline the game draws. The web build
// runs it with node and compiles its output into the page's progress module, which draws
// the progress map from it without the map's drawing code.

#include <cstdio>
#include <string>

#include "quiz/map_facts.h"
#include "quiz/region_table.h"

int main() {
  using namespace kalvorinth;
  RegionTable regions;
  load_region_table(regions);
  const MapFacts facts(regions);
  const auto& owners = facts.owners();
  std::string text =
      "// SPDX-License-Identifier: MIT\n"
      "// Generated from quiz/map_facts.cpp (the map's outline and label points) by\n"
      "// platform/web/map_owners.cpp during the web build; do not edit.\n"
      "#include <cstdint>\n"
      "namespace kalvorinth::web {\n"
      "extern const std::uint8_t map_owners[" + std::to_string(owners.size()) + "];\n"
      "const std::uint8_t map_owners[" + std::to_string(owners.size()) + "] = {";
  for (std::size_t i = 0; i < owners.size(); ++i) {
    text += i % 40 == 0 ? "\n" : "";
    text += std::to_string(owners[i]) + ",";
  }
  text += "\n};\n}  // namespace kalvorinth::web\n";
  std::fputs(text.c_str(), stdout);
  return 0;
}
