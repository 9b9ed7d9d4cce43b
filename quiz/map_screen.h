// SPDX-License-Identifier: MIT
#pragma once
// The question screen: a frame with four panels under the map, the heading in block
// letters for the quiz mode, and the outline map of the states and the lakes, all drawn
// in colour 3 from fixed scripts.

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

// Draws the frame, the heading for the quiz mode (1 or 2) and the outline map.
void draw_map_screen(Screen& screen, int quiz_mode);

// Fills a region of the map in this colour, from its label point up to the outline
// (colour 3); the region of two parts in both, its smaller part first.
void fill_map_region(Screen& screen, const RegionTable& regions, int index, int colour);

// Draws outline rows: a line from each row's start to its first step, then a line to
// each further point and each drawing string from where the last step ended.
void draw_outline(Screen& screen, const std::vector<OutlineRow>& rows);

}  // namespace kalvorinth
