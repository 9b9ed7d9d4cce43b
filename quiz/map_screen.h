// SPDX-License-Identifier: MIT
#pragma once
// The question screen: a frame with four panels under the map, the heading in block
// letters for the quiz mode, and the outline map of the states and the lakes, all drawn
// in colour 3 from fixed scripts.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "quiz/region_table.h"
#include "services/draw/drawing_string.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// One step of an outline row: a point to draw a line to, or a drawing string (read into
// its moves).
using OutlineStep = std::variant<Point, DrawingMoves>;

struct OutlineRow {
  Point start;
  std::vector<OutlineStep> steps;  // the first step is always a point
};

// The outline script as the program carries it: one row a line, a start point and its
// steps; points are written (x,y) and drawing strings in double quotes.
extern const std::string_view map_outline_text;

// The outline rows, read once from map_outline_text.
const std::vector<OutlineRow>& map_outline();

// The four panels under the map, each the inside of its part of the frame.
enum class Panel : std::uint8_t { Answer, Verdict, LowerLeft, LowerRight };
constexpr std::array<ScreenArea, 4> panel_areas{{
    {1, 143, 134, 165},    // upper left: the answer line
    {136, 143, 254, 165},  // upper right: CORRECT or WRONG
    {1, 167, 134, 190},    // lower left: the right answer after a wrong one
    {136, 167, 254, 190},  // lower right: the region's other name
}};
constexpr ScreenArea panel_area(Panel panel) { return panel_areas[static_cast<std::size_t>(panel)]; }

// The heading's letters stand within this area in both quiz modes.
constexpr ScreenArea heading_area{34, 4, 220, 16};
// What the heading spells in the quiz mode.
constexpr std::string_view heading_words(int quiz_mode) {
  return quiz_mode == 2 ? "NAME THE CAPITALS" : "NAME THE STATES";
}

// Draws the frame, the heading for the quiz mode (1 or 2) and the outline map, and labels
// the heading's area with its words.
void draw_map_screen(Screen& screen, int quiz_mode);

// The colour the region of the question is filled in (colour 3 is the outline's).
constexpr int question_colour = 1;

// Fills a region of the map in this colour, from its label point up to the outline
// (colour 3); the region of two parts in both, its smaller part first.
void fill_map_region(Screen& screen, const RegionTable& regions, int index, int colour);

// Draws outline rows: a line from each row's start to its first step, then a line to
// each further point and each drawing string from where the last step ended.
void draw_outline(Screen& screen, const std::vector<OutlineRow>& rows);

}  // namespace kalvorinth
