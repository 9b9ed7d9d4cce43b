// SPDX-License-Identifier: MIT
#include "quiz/map_facts.h"

#include <algorithm>
#include <memory>

#include "quiz/map_screen.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

constexpr int fill_colour = 1;
// The outline's extent on the screen, which the parts of the country divide.
constexpr ScreenArea map_extent{32, 20, 221, 131};
// The widest stretch of outline a border is crossed through, and how many crossings make
// a border rather than a corner.
constexpr int thickest_outline = 2;
constexpr int crossings_of_a_border = 2;

bool is_region(std::uint8_t owner) { return owner != MapFacts::outside && owner != MapFacts::outline; }

// A third of the extent from low to high: 0, 1 or 2.
int third(long double at, int low, int high) {
  const long double share = (at - low) * 3 / (high - low + 1);
  return std::clamp(static_cast<int>(share), 0, 2);
}

// The words of a name that say which region it is ("NEW", "NORTH", "LAKE" say little).
bool shares_a_word(std::string_view a, std::string_view b) {
  constexpr std::array<std::string_view, 6> common{"NEW", "NORTH", "SOUTH", "WEST", "LAKE", "RHODE"};
  std::size_t at = 0;
  while (at < a.size()) {
    std::size_t end = a.find(' ', at);
    if (end == std::string_view::npos) end = a.size();
    const std::string_view word = a.substr(at, end - at);
    at = end + 1;
    if (std::find(common.begin(), common.end(), word) != common.end()) continue;
    for (std::size_t from = b.find(word); from != std::string_view::npos; from = b.find(word, from + 1)) {
      const bool starts = from == 0 || b[from - 1] == ' ';
      const bool ends = from + word.size() == b.size() || b[from + word.size()] == ' ';
      if (starts && ends) return true;
    }
  }
  return false;
}

bool is_lake(int index) { return index > RegionTable::last_state; }

}  // namespace

MapFacts::MapFacts(const RegionTable& regions) : owners_(static_cast<std::size_t>(Screen::width * Screen::height)) {
  // Two screens of some 75 KiB each: kept off the stack, which may be small.
  const auto base_storage = std::make_unique<Screen>();
  const auto filled_storage = std::make_unique<Screen>();
  Screen& base = *base_storage;
  base.set_screen_mode(1);
  base.set_colors(0, 1);
  base.clear_screen();
  draw_outline(base, map_outline());
  for (std::size_t i = 0; i < owners_.size(); ++i) {
    if (base.pixels()[i] == Screen::foreground) owners_[i] = outline;
  }
  std::array<long double, RegionTable::size> sum_x{}, sum_y{};
  for (int index = 1; index <= RegionTable::size; ++index) {
    Screen& filled = *filled_storage;
    filled = base;
    fill_map_region(filled, regions, index, fill_colour);
    const auto slot = static_cast<std::size_t>(index - 1);
    for (std::size_t i = 0; i < owners_.size(); ++i) {
      if (filled.pixels()[i] != fill_colour) continue;
      owners_[i] = static_cast<std::uint8_t>(index);
      ++counts_[slot];
      sum_x[slot] += static_cast<long double>(i % Screen::width);
      sum_y[slot] += static_cast<long double>(i / Screen::width);
    }
  }
  for (std::size_t slot = 0; slot < parts_.size(); ++slot) {
    if (counts_[slot] == 0) continue;
    const int column = third(sum_x[slot] / counts_[slot], map_extent.left, map_extent.right);
    const int row = third(sum_y[slot] / counts_[slot], map_extent.top, map_extent.bottom);
    parts_[slot] = static_cast<CountryPart>(row * 3 + column);
  }

  // Crossings straight through the outline, and diagonal ones past a single pixel of it.
  std::array<int, RegionTable::size * RegionTable::size> straight{}, diagonal{};
  const auto owner = [this](int x, int y) {
    if (x < 0 || y < 0 || x >= Screen::width || y >= Screen::height) return outside;
    return owners_[static_cast<std::size_t>(y * Screen::width + x)];
  };
  const auto count = [](auto& crossings, std::uint8_t a, std::uint8_t b) {
    if (!is_region(a) || !is_region(b) || a == b) return;
    ++crossings[slot(a, b)];
    ++crossings[slot(b, a)];
  };
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      if (owner(x, y) != outline) continue;
      // A run of outline starting here, across and down.
      if (owner(x - 1, y) != outline) {
        int end = x;
        while (owner(end + 1, y) == outline) ++end;
        if (end - x < thickest_outline) count(straight, owner(x - 1, y), owner(end + 1, y));
      }
      if (owner(x, y - 1) != outline) {
        int end = y;
        while (owner(x, end + 1) == outline) ++end;
        if (end - y < thickest_outline) count(straight, owner(x, y - 1), owner(x, end + 1));
      }
      count(diagonal, owner(x - 1, y - 1), owner(x + 1, y + 1));
      count(diagonal, owner(x + 1, y - 1), owner(x - 1, y + 1));
    }
  }
  for (std::size_t i = 0; i < meetings_.size(); ++i) {
    if (straight[i] >= crossings_of_a_border) {
      meetings_[i] = Meeting::Border;
    } else if (straight[i] > 0 || diagonal[i] > 0) {
      meetings_[i] = Meeting::Corner;
    }
  }
}

std::vector<int> MapFacts::neighbours(int index) const {
  std::vector<int> found;
  for (int other = 1; other <= RegionTable::size; ++other) {
    if (meeting(index, other) == Meeting::Border) found.push_back(other);
  }
  return found;
}

std::string describe_region(const MapFacts& facts, const RegionTable& regions, int index, int quiz_mode) {
  const Region& region = regions[index];
  if (quiz_mode == 2) return "The state of " + region.name_text + ".";
  std::string text = is_lake(index) ? "A lake in " : "A state in ";
  text += country_part_name(facts.part(index));
  text += '.';
  std::vector<std::string> names;
  for (const int other : facts.neighbours(index)) {
    if (shares_a_word(region.name_text, regions[other].name_text) ||
        shares_a_word(regions[other].name_text, region.name_text)) {
      names.emplace_back(is_lake(other) ? "a lake that shares a word of its name" : "a state that shares a word of its name");
    } else {
      names.push_back(regions[other].name_text);
    }
  }
  if (names.empty()) return text;
  std::sort(names.begin(), names.end());
  text += " It borders ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  text += '.';
  return text;
}

}  // namespace kalvorinth
