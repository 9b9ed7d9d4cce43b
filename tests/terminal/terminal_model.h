// SPDX-License-Identifier: MIT
#pragma once
// A small model of a terminal for the tests: it applies what the terminal back-end
// writes (characters, cursor moves, colours, erasing) or reads a pane captured with its
// colour escapes, and reads the half-block picture back as colour numbers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

class TerminalModel {
 public:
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

// The picture whose top-left cell is at (column, row) as 200 lines of 320 digits, the
// form of a headless .pixels dump; '?' for a pixel whose colour is none of the four.
std::string decode_picture(const TerminalModel& model, Point origin, const std::array<Rgb, 4>& colours);

// The number of places where two pixel dumps differ (and the first of them, as "x,y").
int count_differences(const std::string& a, const std::string& b, std::string* first = nullptr);

}  // namespace kalvorinth
