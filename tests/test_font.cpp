// SPDX-License-Identifier: MIT
// The 8 x 8 text font: coverage, spacing, proportions and agreement with its drawing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/screen/font8x8.h"

namespace kalvorinth {
namespace {

constexpr int first_printable = 32;
constexpr int last_printable = 126;

std::vector<std::string> drawn(unsigned char code) {
  std::vector<std::string> rows;
  for (const std::uint8_t bits : font_glyph(code)) {
    std::string row;
    for (int x = 7; x >= 0; --x) row.push_back((bits >> x) & 1 ? '#' : '.');
    rows.push_back(row);
  }
  return rows;
}

bool is_blank(const FontGlyph& glyph) {
  for (const std::uint8_t bits : glyph)
    if (bits != 0) return false;
  return true;
}

// The first and last rows holding a set pixel.
std::pair<int, int> inked_rows(const FontGlyph& glyph) {
  int top = 8, bottom = -1;
  for (int y = 0; y < 8; ++y)
    if (glyph[static_cast<std::size_t>(y)] != 0) {
      if (top == 8) top = y;
      bottom = y;
    }
  return {top, bottom};
}

TEST(Font, OnlySpaceIsBlankAndNoTwoGlyphsAlike) {
  EXPECT_TRUE(is_blank(font_glyph(' ')));
  std::map<FontGlyph, int> seen;
  for (int code = first_printable + 1; code <= last_printable; ++code) {
    const FontGlyph& glyph = font_glyph(static_cast<unsigned char>(code));
    EXPECT_FALSE(is_blank(glyph)) << "code " << code;
    const auto [it, fresh] = seen.emplace(glyph, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look the same";
  }
}

TEST(Font, CodesOutsidePrintableAsciiAreBlank) {
  for (const int code : {0, 10, 31, 127, 128, 200, 255})
    EXPECT_TRUE(is_blank(font_glyph(static_cast<unsigned char>(code)))) << "code " << code;
}

TEST(Font, RightmostColumnStaysClearSoNeighboursNeverTouch) {
  for (int code = 0; code <= 255; ++code)
    for (const std::uint8_t bits : font_glyph(static_cast<unsigned char>(code)))
      EXPECT_EQ(bits & 1, 0) << "code " << code;
}

TEST(Font, CapitalsDigitsAndLowerCaseKeepTheirHeights) {
  const std::string descenders = "gjpqy,;_";
  for (int code = first_printable; code <= last_printable; ++code) {
    const bool may_descend = descenders.find(static_cast<char>(code)) != std::string::npos;
    if (!may_descend) {
      EXPECT_EQ(font_glyph(static_cast<unsigned char>(code))[7], 0) << "code " << code;
    }
  }
  struct Band {
    std::string characters;
    int top, bottom;
  };
  const std::vector<Band> bands = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, 6},  // full height, resting on row 6
      {"acemnorsuvwxz", 2, 6},                         // the x-height
      {"bdfhklt", 0, 6},                               // ascenders
      {"gpqy", 2, 7},                                  // descenders
  };
  for (const Band& band : bands)
    for (const char c : band.characters)
      EXPECT_EQ(inked_rows(font_glyph(static_cast<unsigned char>(c))), std::make_pair(band.top, band.bottom))
          << "'" << c << "'";
}

TEST(Font, GlyphsMatchTheirDrawingTopRowFirstLeftmostPixelInTheTopBit) {
  EXPECT_EQ(font_glyph('A')[0], 0x10);  // "...#...."
  EXPECT_EQ(font_glyph('_')[7], 0xFE);  // "#######."
  const std::map<char, std::vector<std::string>> drawings = {
      {'A', {"...#....", "..#.#...", ".#...#..", ".#...#..", ".#####..", ".#...#..", ".#...#..", "........"}},
      {'%', {"##....#.", "##...#..", "....#...", "...#....", "..#.....", ".#...##.", "#....##.", "........"}},
      {'g', {"........", "........", "..####..", ".#...#..", ".#...#..", "..####..", ".....#..", ".####..."}},
  };
  for (const auto& [c, rows] : drawings) EXPECT_EQ(drawn(static_cast<unsigned char>(c)), rows) << "'" << c << "'";
}

// The compiled table must be what the drawing in tools/ says: a hand edit of the generated
// file, or a drawing changed without rerunning tools/make_font, shows up here.
TEST(Font, TableAgreesWithToolsDrawing) {
#ifndef KALVORINTH_SOURCE_DIR
  GTEST_SKIP() << "built without KALVORINTH_SOURCE_DIR";
#else
  std::ifstream file(std::string(KALVORINTH_SOURCE_DIR) + "/tools/font8x8.txt");
  ASSERT_TRUE(file) << "tools/font8x8.txt not found";
  std::map<int, std::vector<std::string>> drawing;
  std::vector<std::string>* rows = nullptr;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("char ", 0) == 0) {
      rows = &drawing[std::stoi(line.substr(5))];
    } else if (rows != nullptr && line.size() == 8 && rows->size() < 8) {
      rows->push_back(line);
    }
  }
  ASSERT_EQ(drawing.size(), static_cast<std::size_t>(last_printable - first_printable + 1));
  for (const auto& [code, expected] : drawing) EXPECT_EQ(drawn(static_cast<unsigned char>(code)), expected) << "code " << code;
#endif
}

}  // namespace
}  // namespace kalvorinth
