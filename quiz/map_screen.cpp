// SPDX-License-Identifier: MIT
#include "quiz/map_screen.h"

#include <array>
#include <cstdlib>

#include "services/draw/drawing_string.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

struct FrameLine {
  Point from, to;
};

// The frame and the dividers of the four panels.
constexpr std::array<FrameLine, 7> frame_lines{{
    {{0, 0}, {255, 0}},      // top edge
    {{0, 0}, {0, 191}},      // left edge
    {{255, 0}, {255, 191}},  // right edge
    {{0, 191}, {255, 191}},  // bottom edge
    {{0, 142}, {255, 142}},  // bottom of the map area, top of the panels
    {{135, 142}, {135, 191}},  // between the left and the right panels
    {{0, 166}, {255, 166}},  // between the upper and the lower panels
}};

// The heading after its first stroke; each string continues where the last one ended.
struct HeadingStep {
  int mode;  // 0: both modes
  std::string_view drawing;
};

constexpr Point heading_line_from{34, 4};
constexpr Point heading_line_to{42, 16};
constexpr std::array<HeadingStep, 6> heading_steps{{
    {0, "BM34,16;U12BR8D12BR4U12R8D8NL8D4BR4U12R4ND8R4D12BR4NR8U4NR4U8R8"},  // NAME
    {1, "BR7"},
    {0, "BR12R4ND12R4BR4D12U4R8NU8D4BR4NR8U4NR4U8R8"},  // THE
    {1, "BR7"},
    {1, "BR12BD12R8U4L8U8R8BR4R4ND12R4BR4ND12R8D8NL8D4BR8U12NL4R4BR4NR8D8NR4D4R8BR4R8U4L8U8R8"},  // STATES
    {2, "BR12R8ND2L8D12R8NU2BR4U12R8D8NL8D4BR4U12R8D8L8U8R8BR4R2NR2D12NL2BR8U12NL4R4BR4R8D12BL8U4NR8U8R8"
        "BR4D12R8BR4NU2R8U4L8U8R8D2"},  // CAPITALS
}};

std::vector<OutlineRow> read_outline(std::string_view text) {
  std::vector<OutlineRow> rows;
  std::size_t at = 0;
  auto read_int = [&]() {
    std::size_t end = at;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '-')) ++end;
    const int value = std::atoi(std::string(text.substr(at, end - at)).c_str());
    at = end;
    return value;
  };
  auto read_point = [&]() {
    ++at;  // (
    const int x = read_int();
    ++at;  // ,
    const int y = read_int();
    ++at;  // )
    return Point{x, y};
  };
  OutlineRow* row = nullptr;
  bool start_of_line = true;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') {
      start_of_line = true;
      ++at;
    } else if (c == ' ') {
      ++at;
    } else if (c == '(') {
      const Point p = read_point();
      if (start_of_line) {
        rows.push_back({p, {}});
        row = &rows.back();
        start_of_line = false;
      } else {
        row->steps.emplace_back(p);
      }
    } else if (c == '"') {
      const std::size_t end = text.find('"', at + 1);
      row->steps.emplace_back(read_drawing_string(text.substr(at + 1, end - at - 1)));
      at = end + 1;
    } else {
      ++at;
    }
  }
  return rows;
}

// The heading's drawing strings, read once.
const std::array<DrawingMoves, heading_steps.size()>& heading_moves() {
  static const std::array<DrawingMoves, heading_steps.size()> moves = [] {
    std::array<DrawingMoves, heading_steps.size()> read;
    for (std::size_t i = 0; i < heading_steps.size(); ++i) read[i] = read_drawing_string(heading_steps[i].drawing);
    return read;
  }();
  return moves;
}

}  // namespace

// Row 1 is the closed outer boundary; rows 2 to 45 are the borders between regions and
// the lake shores; row 46 is a small island that belongs to no region.
// Row 32 takes one step further east, to (169,78), after it has ended at (168,78) as the
// first drawing had it: that pixel was the only opening between Kentucky and Virginia, so
// a fill of either state ran into the other. The step adds that one pixel and no other.
const std::string_view map_outline_text = R"OUTLINE(
(36,20) (36,22) (34,22) (36,34) (36,41) (33,47) (32,64) (35,75) "R2D2L2" (41,89) (45,90) (54,101) (54,103) (64,103) (77,107) (87,107) "U1R5" (97,112) (97,115) (103,117) (104,115) (109,116) (116,125) (124,128) (124,122) (126,118) (129,122) (130,115) (139,115) (141,117) (148,117) (145,113) (156,112) (160,114) (163,112) (167,118) (167,121) (171,127) (171,129) (173,131) (178,129) (178,121) (177,116) (172,107) (175,102) (178,101) (179,98) (191,85) (189,75) (193,77) (194,75) (194,72) (197,72) (200,65) (198,64) (199,61) (197,59) (207,56) (212,53) "U2R2D1" (215,51) "U2L2U1L2U6" (220,40) (221,35) (218,34) (218,26) (215,27) (210,25) (207,35) (204,36) (192,36) (181,43) (178,43) (174,47) "R2D2L2" (163,54) (168,43) "U3R2D2R2U2" (169,34) (159,32) "U7L4U2" (147,22) (142,25) (126,20) (36,20)
(36,34) (39,35) "D2" (48,36) (57,36)
(57,20) (57,44) (55,46) (58,47) (58,53)
(32,54) (75,54)
(49,54) (49,72) (65,87) (67,90) (64,93) (64,103)
(68,54) (68,84) "L3D3" "BM62,20;D8R2D8" (67,37) (69,44) "R7U2D2D16R21U40"
(75,42) (97,42)
(76,60) (105,60)
(84,60) (84,107)
(68,81) (127,81)
(105,60) (105,81)
(102,81) (102,104) (92,104) (92,106)
(102,84) (112,84) (112,93) (119,96) (131,96) (133,115) "BM127,81;D2R2D14"
(119,20) (119,26) (121,29) (118,37) (97,37)
(118,37) (121,40) (121,54) (118,53) (117,54) (115,53) (97,53)
(121,53) (123,56) (122,62) (125,66) (127,69) (127,81)
(105,66) (125,66)
(143,25) (136,32) "D2L2" (134,40) (137,51) (148,51) "D1R2"
(121,48) (135,48)
(138,51) (141,57) (137,65) (124,65)
(149,51) (150,53) (151,56) (151,70) (149,73) (145,75) (143,78)
(137,65) (145,81) "D3L3U2L14"
(142,84) (137,97) "D1L6"
(137,97) (139,100) (138,103) (140,108) (144,108) (145,113)
(139,90) (168,90)
(149,90) (148,112) "R4U4R8" (158,90) "BM159,109;R9U1R4"
(173,104) (168,93) "D1L2" (169,89) "R5D1R6"
(180,90) (183,93) "BM144,83;R4U1R41"
(158,90) (160,87) (163,87) (168,82)
(149,73) (150,74) (153,72) (154,72) (160,69) (160,54)
(160,67) (161,69) (162,68) (165,70) (170,78) (173,78) (174,74) (177,73) (178,72) (181,71) (187,72) (189,77)
(163,81) (168,78) (169,78)
(136,31) (140,30) (144,34) (146,34) (148,40) (151,38) (149,44) (148,51)
(142,31) (150,27) (149,30) (152,31) (156,29) (159,33) (155,34) (150,35) (149,39)
(159,33) (155,37) (153,43) (153,47) (150,53)
(157,35) (161,37) "D7R2U3" (165,42) (166,47)
(150,54) (169,54) (176,50) (176,47) (183,44) (184,42)
(172,52) (172,68) (191,68) (194,69) (194,72) "BM189,68;D3R6"
(172,64) (169,67) (164,70) "BM175,68;D4R5" "BM175,51;D4R13" (193,58) "R4U9R2U12"
(192,58) (191,63) (193,64) (191,68)
(197,51) (209,51) (210,54)
(205,51) (205,57)
(199,46) (207,47) (210,44)
(204,36) (205,39) (203,43) (203,47)
(209,32) (208,35) (209,43) (210,43)
(202,60) (209,58) (210,60) (206,61) (202,60)
)OUTLINE";

const std::vector<OutlineRow>& map_outline() {
  static const std::vector<OutlineRow> rows = read_outline(map_outline_text);
  return rows;
}

void draw_map_screen(Screen& screen, int quiz_mode) {
  for (const FrameLine& l : frame_lines) screen.line(l.from, l.to);

  screen.line(heading_line_from, heading_line_to);
  const auto& moves = heading_moves();
  for (std::size_t i = 0; i < heading_steps.size(); ++i) {
    const int mode = heading_steps[i].mode;
    if (mode == 0 || mode == quiz_mode) run_drawing_moves(screen, moves[i]);
  }
  screen.words().label(heading_area, heading_words(quiz_mode));

  draw_outline(screen, map_outline());
}

void fill_map_region(Screen& screen, const RegionTable& regions, int index, int colour) {
  if (index == RegionTable::two_part_region)
    screen.fill_region(Screen::to_point(RegionTable::second_fill_x, RegionTable::second_fill_y), colour,
                       Screen::foreground);
  const Region& region = regions[index];
  screen.fill_region(Screen::to_point(region.label_x, region.label_y), colour, Screen::foreground);
}

void draw_outline(Screen& screen, const std::vector<OutlineRow>& rows) {
  for (const OutlineRow& row : rows) {
    screen.line(row.start, std::get<Point>(row.steps.front()));
    for (std::size_t i = 1; i < row.steps.size(); ++i) {
      if (const Point* p = std::get_if<Point>(&row.steps[i])) {
        screen.line_to(*p);
      } else {
        run_drawing_moves(screen, std::get<DrawingMoves>(row.steps[i]));
      }
    }
  }
}

}  // namespace kalvorinth
