// SPDX-License-Identifier: MIT
#pragma once
// What the terminal shows of the screen. The graphics mode becomes 320 x 100 character
// cells of the upper-half block, each cell two pixels one above the other, in 24-bit
// colour; the text mode becomes real text. The painter remembers what it last wrote and
// rewrites only the cells that changed since, so a typed letter costs about a hundred
// bytes and not a whole picture.

#include <cstdint>
#include <string>
#include <vector>

#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// How colour numbers look in the terminal: the screen's own colours, or, where the
// person asked for no colour (NO_COLOR), four shades of grey by colour number and the
// terminal's own colours for text.
enum class ColourScheme : std::uint8_t { Colours, FourShades };

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

class TerminalPainter {
 public:
  static constexpr int picture_columns = Screen::width;
  static constexpr int picture_rows = Screen::height / 2;

  explicit TerminalPainter(ColourScheme scheme) : scheme_(scheme) {}

  // The terminal has this size and shows something unknown (it was just entered or
  // resized): the next paint clears it and writes everything.
  void reset(TerminalSize size);
  // Appends the bytes that turn what the terminal shows into what the screen shows,
  // as one synchronised update; appends nothing when nothing changed. A terminal too
  // small for the screen gets a centred message with the size it needs instead.
  void paint(const Screen& screen, std::string& out);

  // The cell (0-based column, row) where the top-left corner of an area of this size
  // goes when it is centred in the terminal.
  static Point origin(TerminalSize size, int columns, int rows);
  // The colour a colour number shows in the graphics mode under this scheme.
  Rgb pixel_colour(const Screen& screen, int colour_number) const;

 private:
  enum class Shown : std::uint8_t { Unknown, Picture, Text, Message };
  static constexpr std::uint32_t default_colour = 0x1000000;
  static constexpr std::uint32_t unknown_colour = 0xFFFFFFFF;

  void start_over(std::string& body, Shown shown);
  void paint_picture(const Screen& screen, std::string& body);
  void paint_text(const Screen& screen, std::string& body);
  void paint_message(int columns, int rows, std::string& body);
  void move_to(int row, int column, std::string& body);
  void set_colours(std::uint32_t fg, std::uint32_t bg, std::string& body);
  // Writes one picture cell with the fewest colour changes; returns the bytes it would
  // take without a colour change, or -1 when it needs one (with dry_run set).
  int put_cell(std::uint32_t top, std::uint32_t bottom, std::string* body);
  void advance_cursor(int column);

  ColourScheme scheme_;
  TerminalSize size_{};
  Shown shown_ = Shown::Unknown;
  int shown_columns_ = 0;  // of the text screen shown, or the size a message asked for
  int shown_rows_ = 0;
  std::vector<std::uint64_t> cells_;  // what each cell of the area shows
  std::uint32_t fg_ = unknown_colour;
  std::uint32_t bg_ = unknown_colour;
  int cursor_row_ = -1;  // -1: not known
  int cursor_column_ = -1;
};

}  // namespace kalvorinth
