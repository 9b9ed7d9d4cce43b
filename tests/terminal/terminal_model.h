// SPDX-License-Identifier: MIT
#pragma once
// A small model of a terminal for the tests: it applies what the terminal back-end
// writes (characters, cursor moves, colours, erasing) or reads a pane captured with its
// colour escapes, and reads a picture of block or braille characters back as colour
// numbers, from each cell's character and its two colours.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/screen/frame.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class TerminalModel {
 public:
  // Colours as the painter writes them: 24-bit values, 0x2000000 + an entry of the
  // 256-colour palette, 0x3000000 + one of the sixteen, or the default.
  static constexpr std::uint32_t default_colour = 0x1000000;
  struct Cell {
    std::uint32_t ch = ' ';
    std::uint32_t fg = default_colour;
    std::uint32_t bg = default_colour;
  };

  TerminalModel(int columns, int rows);
  // Applies bytes written to the terminal. A line feed goes to the start of the next line.
  void write(std::string_view bytes);
  // The cells of a pane as `capture-pane -e -p` prints them, one line per row.
  static TerminalModel from_capture(std::string_view capture, int columns, int rows);

  const Cell& at(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  // The row's characters as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  void put(std::uint32_t ch);
  void control_sequence(std::string_view parameters, char final);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  std::uint32_t fg_ = default_colour;
  std::uint32_t bg_ = default_colour;
};

// The picture whose top-left cell is at (column, row), each cell cell_width x cell_height
// pixels (1 x 2 half blocks, 2 x 3 sextants, 2 x 4 octants or braille), as 200 lines of
// 320 digits, the form of a headless .pixels dump; '?' for a pixel whose colour is none
// of the four (as written), or whose cell holds a character of no such picture.
std::string decode_picture(const TerminalModel& model, Point origin, const std::array<std::uint32_t, 4>& colours,
                           int cell_width = 1, int cell_height = 2);
// The colours of the four colour numbers as 24-bit values.
std::array<std::uint32_t, 4> packed_colours(const std::array<Rgb, 4>& colours);

// How the terminal would look, cell_width x cell_height pixels a cell: block, sextant,
// octant and braille characters drawn as their shapes, other characters as their
// background (the pictures are what matters here, for the screenshots of the README).
void render_terminal(const TerminalModel& model, int cell_width, int cell_height, Frame& frame);

// Which pixels of a cell of this size the character shows in its foreground colour (bit
// row * width + column); false for a character of none of the block or braille pictures.
bool cell_pattern(std::uint32_t ch, int cell_width, int cell_height, unsigned& pattern);

// The number of places where two pixel dumps differ (and the first of them, as "x,y").
int count_differences(const std::string& a, const std::string& b, std::string* first = nullptr);
// The same for a picture of cells of this size, against the dump it shows: every pixel
// of a cell whose pixels hold at most two colours must match, and in the other cells
// every pixel of colour 3 (the lines and the text).
int count_cell_differences(const std::string& shown, const std::string& expected, int cell_width, int cell_height,
                           std::string* first = nullptr);

}  // namespace kalvorinth
