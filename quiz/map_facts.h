// SPDX-License-Identifier: MIT
#pragma once
// What the map itself says of its regions, read off the picture the game draws: the pixels
// each region covers (its fill from its label point, both parts of the region of two), the
// part of the country it lies in, and the regions it meets. Nothing here is typed in: it is
// all measured on the outline and the label points, once, when something asks for it.
//
// Two regions border each other where the outline between them can be crossed straight
// across, left to right or top to bottom, through at most two pixels of outline, at two
// places or more. They meet only at a corner where that crossing is diagonal alone, or
// straight at a single place (one pixel where two sloped boundaries cross).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/region_table.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// How two regions meet on the map.
enum class Meeting : std::uint8_t { Apart, Corner, Border };

// The part of the country a region lies in, by the middle of its pixels on the map: the
// map's width and height are each cut in three.
enum class CountryPart : std::uint8_t { NorthWest, North, NorthEast, West, Middle, East, SouthWest, South, SouthEast };
constexpr std::array<std::string_view, 9> country_part_names{
    "the northwest", "the north", "the northeast", "the west", "the middle", "the east",
    "the southwest", "the south", "the southeast"};
constexpr std::string_view country_part_name(CountryPart part) {
  return country_part_names[static_cast<std::size_t>(part)];
}

class MapFacts {
 public:
  // What a pixel of the map is: a region's index, or one of these.
  static constexpr std::uint8_t outside = 0;    // the sea, the frame, a pocket of no region
  static constexpr std::uint8_t outline = 255;  // a pixel of the map's outline

  // Draws the outline on a screen of its own and fills each region of the table once.
  explicit MapFacts(const RegionTable& regions);

  Meeting meeting(int a, int b) const { return meetings_[slot(a, b)]; }
  // The regions that border this one, in the table's order.
  std::vector<int> neighbours(int index) const;
  CountryPart part(int index) const { return parts_[static_cast<std::size_t>(index - 1)]; }
  int pixel_count(int index) const { return counts_[static_cast<std::size_t>(index - 1)]; }
  // Each pixel of the screen, row by row: a region's index, outside or outline.
  const std::vector<std::uint8_t>& owners() const { return owners_; }

 private:
  static std::size_t slot(int a, int b) {
    return static_cast<std::size_t>(a - 1) * RegionTable::size + static_cast<std::size_t>(b - 1);
  }

  std::vector<std::uint8_t> owners_;
  std::array<Meeting, RegionTable::size * RegionTable::size> meetings_{};
  std::array<CountryPart, RegionTable::size> parts_{};
  std::array<int, RegionTable::size> counts_{};
};

// The description given with a question, beside the picture. In quiz mode 1 it says what
// the region is (a state or a lake), the part of the country it lies in and the regions it
// borders, and never the region's own name: a neighbour that shares a word of it (LAKE
// MICHIGAN beside MICHIGAN, WEST VIRGINIA beside VIRGINIA) is told as "a state (a lake)
// that shares a word of its name". In quiz mode 2 the state is the question, and it is
// named.
std::string describe_region(const MapFacts& facts, const RegionTable& regions, int index, int quiz_mode);

}  // namespace kalvorinth
