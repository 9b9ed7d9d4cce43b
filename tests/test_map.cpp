// SPDX-License-Identifier: MIT
// The region table and the question screen's map.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "quiz/map_screen.h"
#include "quiz/region_table.h"
#include "screen_rows.h"

namespace kalvorinth {
namespace {

TEST(RegionTable, LoadsTheFiftyThreeRegions) {
  RegionTable table;
  load_region_table(table);
  struct Case {
    int index;
    const char* name;
    float x, y;
    const char* capital;
  };
  const Case cases[] = {
      {1, "SOUTH CAROLINA", 176, 98, "COLUMBIA"}, {2, "GEORGIA", 164, 100, "ATLANTA"},
      {18, "UTAH", 76, 72, "SALT LAKE CITY"},     {35, "MICHIGAN", 160, 48, "LANSING"},
      {37, "MINNESOTA", 128, 36, "ST. PAUL"},     {40, "NORTH DAKOTA", 108, 28, "BISMARCK"},
      {48, "NORTH CAROLINA", 176, 84, "RALEIGH"}, {49, "LAKE ONTARIO", 180, 44, " "},
      {53, "LAKE ERIE", 170, 52, " "},
  };
  for (const Case& c : cases) {
    const Region& r = table[c.index];
    EXPECT_EQ(r.name_text, c.name);
    EXPECT_EQ(r.label_x, c.x);
    EXPECT_EQ(r.label_y, c.y);
    EXPECT_EQ(r.capital_text, c.capital) << c.index;
    EXPECT_EQ(r.used, 0);
  }
  for (int i = 1; i <= RegionTable::size; ++i) {
    const Region& r = table[i];
    EXPECT_GE(r.name_text.size(), 4u);
    EXPECT_LE(r.name_text.size(), 14u);
    EXPECT_LE(r.capital_text.size(), 14u);
    EXPECT_EQ(i > RegionTable::last_state, r.capital_text == " ") << i;
    for (char c : r.name_text + r.capital_text) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == ' ' || c == '.') << i;
    EXPECT_TRUE(r.label_x >= 44 && r.label_x <= 212 && r.label_y >= 24 && r.label_y <= 116) << i;
  }
  EXPECT_EQ(table[25].name_text, "NEW HAMPSHIRE");
  EXPECT_EQ(table[39].capital_text, "JEFFERSON CITY");
}

Screen map(int mode) {
  Screen screen = graphics_screen();
  draw_map_screen(screen, mode);
  return screen;
}

// Runs of columns that hold ink of the heading.
std::vector<std::pair<int, int>> heading_columns(const Screen& screen) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 1; x < 255; ++x) {
    bool ink = false;
    for (int y = 1; y < 20; ++y) ink = ink || screen.pixel(x, y) == 3;
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

TEST(MapScreen, HeadingLettersStandInTheirColumns) {
  const std::vector<std::pair<int, int>> states = {
      {34, 42}, {46, 54}, {58, 66}, {70, 78}, {97, 105}, {109, 117}, {121, 129},
      {148, 156}, {160, 168}, {172, 180}, {184, 192}, {196, 204}, {208, 216}};
  const std::vector<std::pair<int, int>> capitals = {
      {34, 42}, {46, 54}, {58, 66}, {70, 78}, {90, 98}, {102, 110}, {114, 122}, {134, 142},
      {146, 154}, {158, 166}, {170, 174}, {176, 184}, {188, 196}, {200, 208}, {212, 220}};
  EXPECT_EQ(heading_columns(map(1)), states);
  EXPECT_EQ(heading_columns(map(2)), capitals);
}

// The heading's label: its words, over exactly the rows of its ink and from its first
// column to the last that either mode reaches.
TEST(MapScreen, TheHeadingIsLabelledWithItsWords) {
  for (const auto& [mode, words] : {std::pair{1, "NAME THE STATES"}, std::pair{2, "NAME THE CAPITALS"}}) {
    const Screen screen = map(mode);
    ASSERT_EQ(screen.words().labels().size(), 1u) << mode;
    const ScreenLabel& label = screen.words().labels().front();
    EXPECT_EQ(label.text, words);
    EXPECT_EQ(heading_words(mode), words);
    const auto columns = heading_columns(screen);
    EXPECT_EQ(label.area.left, columns.front().first);
    EXPECT_GE(label.area.right, columns.back().second);
    std::set<int> rows;
    for (int y = 1; y < 20; ++y)
      for (int x = 1; x < 255; ++x)
        if (screen.pixel(x, y) == 3) rows.insert(y);
    EXPECT_EQ(label.area.top, *rows.begin());
    EXPECT_EQ(label.area.bottom, *rows.rbegin());
  }
  EXPECT_EQ(heading_area.right, heading_columns(map(2)).back().second);
}

// Each panel is the background inside a closed part of the frame.
TEST(MapScreen, ThePanelsAreTheInsidesOfTheFrame) {
  const Screen screen = map(1);
  for (const ScreenArea& panel : panel_areas) {
    for (int y = panel.top - 1; y <= panel.bottom + 1; ++y) {
      for (int x = panel.left - 1; x <= panel.right + 1; ++x) {
        const bool inside = x >= panel.left && x <= panel.right && y >= panel.top && y <= panel.bottom;
        ASSERT_EQ(screen.pixel(x, y), inside ? 0 : 3) << x << "," << y;
      }
    }
  }
}

TEST(MapScreen, FrameAndOutlineStayInTheirBounds) {
  const Screen screen = map(1);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (screen.pixel(x, y) != 3) continue;
      const bool frame = x == 0 || x == 255 || y == 0 || y == 191 || y == 142 || y == 166 || (x == 135 && y >= 142);
      const bool heading = x >= 34 && x <= 220 && y >= 4 && y <= 16;
      const bool outline = x >= 32 && x <= 221 && y >= 20 && y <= 131;
      EXPECT_TRUE(frame || heading || outline) << x << "," << y;
    }
  }
  EXPECT_EQ(screen.pixel(256, 0), 0);
  EXPECT_EQ(screen.pixel(0, 192), 0);
}

struct Filled {
  int count = 0;
  std::set<int> label_points_reached;  // region indices
  bool outside_map = false;
};

Filled fill_from(const RegionTable& table, Point p) {
  Screen screen = map(1);
  screen.fill_region(p, 1, 3);
  Filled result;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (screen.pixel(x, y) != 1) continue;
      ++result.count;
      if (x < 32 || x > 221 || y < 20 || y > 131) result.outside_map = true;
    }
  }
  for (int i = 1; i <= RegionTable::size; ++i) {
    if (screen.pixel(static_cast<int>(table[i].label_x), static_cast<int>(table[i].label_y)) == 1)
      result.label_points_reached.insert(i);
  }
  return result;
}

TEST(MapScreen, EveryRegionFillsOnlyItself) {
  RegionTable table;
  load_region_table(table);
  const Screen screen = map(1);
  for (int i = 1; i <= RegionTable::size; ++i) {
    const Point label{static_cast<int>(table[i].label_x), static_cast<int>(table[i].label_y)};
    EXPECT_EQ(screen.pixel(label.x, label.y), 0) << table[i].name_text;
    const Filled filled = fill_from(table, label);
    EXPECT_FALSE(filled.outside_map) << table[i].name_text;
    EXPECT_EQ(filled.label_points_reached, std::set<int>{i}) << table[i].name_text;
  }
}

TEST(MapScreen, AreasOfTheSmallestRegionsAndOfMichigansTwoParts) {
  RegionTable table;
  load_region_table(table);
  const std::map<int, int> areas = {{44, 6}, {49, 6}, {53, 10}, {27, 14}, {35, 161}};
  for (auto [index, area] : areas) {
    EXPECT_EQ(fill_from(table, Screen::to_point(table[index].label_x, table[index].label_y)).count, area)
        << table[index].name_text;
  }
  const Filled upper = fill_from(table, Screen::to_point(RegionTable::second_fill_x, RegionTable::second_fill_y));
  EXPECT_EQ(upper.count, 62);
  EXPECT_TRUE(upper.label_points_reached.empty());
}

// The border between Kentucky and Virginia is closed by adding the one pixel (169,78) to
// the outline as first drawn, whose row 32 runs from (163,81) to (168,78); no pixel of that
// outline is lost.
TEST(MapScreen, KentuckyAndVirginiaAreClosedOffByOneAddedPixel) {
  std::vector<OutlineRow> first_drawn = map_outline();
  ASSERT_EQ(first_drawn.size(), 46u);
  ASSERT_EQ(first_drawn[31].start, (Point{163, 81}));
  first_drawn[31].steps = {Point{168, 78}};
  Screen before = graphics_screen();
  draw_outline(before, first_drawn);
  Screen after = graphics_screen();
  draw_outline(after, map_outline());
  std::vector<Point> added, lost;
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      if (after.pixel(x, y) == 3 && before.pixel(x, y) != 3) added.push_back({x, y});
      if (before.pixel(x, y) == 3 && after.pixel(x, y) != 3) lost.push_back({x, y});
    }
  }
  EXPECT_EQ(added, (std::vector<Point>{{169, 78}}));
  EXPECT_TRUE(lost.empty());
  EXPECT_EQ(after.pixel(167, 78), 3);

  RegionTable table;
  load_region_table(table);
  const Filled kentucky = fill_from(table, {160, 76});
  const Filled virginia = fill_from(table, {180, 76});
  EXPECT_EQ(kentucky.label_points_reached, std::set<int>{4});
  EXPECT_EQ(virginia.label_points_reached, std::set<int>{46});
  // Joined, the two made one area of 367 pixels; the closing pixel takes one of them.
  EXPECT_EQ(kentucky.count, 211);
  EXPECT_EQ(virginia.count, 155);
}

TEST(MapScreen, TheIslandAndThePocketsStayBackground) {
  RegionTable table;
  load_region_table(table);
  Screen screen = map(1);
  for (int i = 1; i <= RegionTable::size; ++i)
    screen.fill_region(Screen::to_point(table[i].label_x, table[i].label_y), 1, 3);
  screen.fill_region(Screen::to_point(RegionTable::second_fill_x, RegionTable::second_fill_y), 1, 3);
  screen.fill_region({1, 20}, 2, 3);  // the sea around the map
  // What is left at colour 0 in the map's box: the island's inside and six small pockets.
  int island = 0;
  std::vector<int> pockets;
  for (int y = 20; y <= 131; ++y) {
    for (int x = 32; x <= 221; ++x) {
      if (screen.pixel(x, y) != 0) continue;
      const auto before = set_pixels(screen, 2).size();
      screen.fill_region({x, y}, 2, 3);
      const int size = static_cast<int>(set_pixels(screen, 2).size() - before);
      if (x >= 202 && x <= 210 && y >= 58 && y <= 61) {
        island += size;
      } else {
        pockets.push_back(size);
      }
    }
  }
  EXPECT_EQ(island, 7);
  EXPECT_EQ(pockets.size(), 6u);
  for (int size : pockets) EXPECT_LE(size, 3);
}

}  // namespace
}  // namespace kalvorinth
