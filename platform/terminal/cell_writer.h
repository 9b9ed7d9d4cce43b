// SPDX-License-Identifier: MIT
#pragma once
// Character cells into escape sequences. The writer remembers what the terminal shows in
// one area (the picture or the text screen), its colours and its cursor, and writes only
// the cells that differ, with the fewest colour changes and cursor moves: a typed letter
// costs about a hundred bytes and not a whole picture.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/colours.h"
#include "platform/terminal/forms.h"
#include "services/screen/screen.h"

namespace kalvorinth {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  // The size of the whole text area in pixels, where the terminal tells it; 0 when not.
  int pixel_width = 0;
  int pixel_height = 0;
  friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

// One cell: a character in two colours. A block character whose inverse is known can be
// written either way round, whichever needs fewer colour changes.
struct Cell {
  char32_t glyph = ' ';
  char32_t inverse = 0;  // the character that shows the same with the colours swapped; 0: none
  std::uint32_t fg = default_colour;
  std::uint32_t bg = default_colour;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// A cell of one colour throughout.
constexpr Cell solid_cell(std::uint32_t colour) { return {' ', full_block, colour, colour}; }

class CellWriter {
 public:
  // The terminal has this size and shows something unknown.
  void reset(TerminalSize size);
  // Clears the terminal to its default colours; the area shows nothing known.
  void clear(std::string& out);
  // The area that update() keeps: its top-left cell and size. Its cells become unknown.
  void set_area(Point origin, int columns, int rows);
  // Writes the cells of the area (row by row) that differ from what it shows.
  void update(std::span<const Cell> wanted, std::string& out);
  // Writes text (UTF-8, one cell a character) at a cell, in the terminal's own colours.
  void write_text(int row, int column, std::string_view text, std::string& out);
  // Something else (an image) moved the cursor.
  void forget_cursor() { cursor_row_ = cursor_column_ = -1; }

 private:
  void move_to(int row, int column, std::string& out);
  void set_colours(std::uint32_t fg, std::uint32_t bg, std::string& out);
  // Writes one cell with the fewest colour changes; with no output, returns the bytes it
  // would take without a colour change, or -1 when it needs one.
  int put(const Cell& cell, std::string* out);
  void advance_cursor(int column);

  TerminalSize size_{};
  Point origin_{};
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> shown_;
  std::uint32_t fg_ = unknown_colour;
  std::uint32_t bg_ = unknown_colour;
  int cursor_row_ = -1;  // -1: not known
  int cursor_column_ = -1;

  static constexpr std::uint32_t unknown_colour = 0xFFFFFFFF;
};

}  // namespace kalvorinth
