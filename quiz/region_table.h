// SPDX-License-Identifier: MIT
#pragma once
// The 53 regions the quiz asks about: the 48 contiguous states (1 to 48) and the five
// Great Lakes (49 to 53), each with its name, the label point from which it is filled on
// the map, its capital, and whether it has been asked in this run.

#include <array>
#include <string>
#include <string_view>

namespace kalvorinth {

struct Region {
  std::string name_text;
  float label_x = 0;
  float label_y = 0;
  std::string capital_text;
  float used = 0;
};

class RegionTable {
 public:
  static constexpr int size = 53;
  static constexpr int last_state = 48;
  // The region drawn in two closed parts, and the point inside its smaller part.
  static constexpr int two_part_region = 35;
  static constexpr float second_fill_x = 148;
  static constexpr float second_fill_y = 32;

  Region& operator[](int index) { return regions_.at(static_cast<std::size_t>(index - 1)); }
  const Region& operator[](int index) const { return regions_.at(static_cast<std::size_t>(index - 1)); }

 private:
  std::array<Region, size> regions_;
};

// The table as the program carries it: comma-separated items in records.
extern const std::string_view region_items;

// Fills the table from region_items and clears every used flag.
void load_region_table(RegionTable& table);

}  // namespace kalvorinth
