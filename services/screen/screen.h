// SPDX-License-Identifier: MIT
#pragma once
// The screen as the game sees it: a 320 x 200 four-colour graphics mode and a text mode of
// 40 or 80 columns, text at a cursor, lines, points, a flood fill and block images, all
// sharing one last point referenced. Every pixel rule of the system lives here, once. Beside
// the pixels it keeps the record of the words they show (ScreenWords), which its own
// clears, scrolls and overwrites keep right.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/screen/screen_words.h"

namespace kalvorinth {

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

enum class ScreenMode : std::uint8_t { Text = 0, Graphics = 1 };

enum class PutAction : std::uint8_t { Or = 0, And = 1, Inverse = 2, Replace = 3, Xor = 4 };

enum class Separator : std::uint8_t { Semicolon, Comma, EndOfLine };

class Screen {
 public:
  static constexpr int width = 320;
  static constexpr int height = 200;
  static constexpr int text_rows = 25;
  static constexpr int max_text_columns = 80;
  static constexpr Point centre{160, 100};
  static constexpr int foreground = 3;
  // Pending spans the fill may hold (nine bytes each in the working memory of the
  // machine the game was made for); one more stops it with "Out of memory".
  static constexpr std::size_t default_fill_queue_capacity = 3640;

  explicit Screen(std::size_t fill_queue_capacity = default_fill_queue_capacity);

  // Modes and colours.
  void set_screen_mode(int mode);
  void set_colors(int background, int palette);
  void clear_screen();
  void set_text_width(int columns);

  // Text at the text cursor; rows and columns count from 1.
  void locate(int row, int column);
  void print_text(std::string_view text, Separator separator);
  void print_number(long double value, Separator separator);
  void tab_to(int column);

  // Graphics; each refuses to work in the text mode.
  void line(Point p1, Point p2, int colour = foreground) {
    require_graphics();
    require_byte(colour);
    drawing_colour_ = drawn_colour(colour);
    rasterise(p1, p2, drawing_colour_);
    last_point_ = p2;
    changed();
  }
  void line_to(Point p2, int colour = foreground) { line(last_point_, p2, colour); }
  void set_point(Point p, int colour = foreground);
  void fill_region(Point p, int fill, int border);
  void capture_block(Point p1, Point p2, std::span<std::uint8_t> store);
  void put_block(Point p, std::span<const std::uint8_t> block, PutAction action);

  // Coordinates from the game's single-precision values: rounded, halves to even;
  // "Overflow" when the result does not fit in 16 bits.
  static Point to_point(long double x, long double y);
  static std::size_t block_size(int width, int height);

  // What a drawing string needs beyond the public services: one stroke in the drawing
  // colour that leaves the last point referenced alone, and the pen itself.
  void stroke(Point from, Point to) {
    require_graphics();
    rasterise(from, to, drawing_colour_);
    changed();
  }
  Point last_point() const { return last_point_; }
  void set_last_point(Point p) { last_point_ = p; }
  void require_graphics() const {
    if (mode_ != ScreenMode::Graphics) refuse();
  }

  // State, for the back-ends and the tests.
  ScreenMode mode() const { return mode_; }
  int background() const { return background_; }
  int palette() const { return palette_; }
  int text_columns() const { return text_columns_; }
  int drawing_colour() const { return drawing_colour_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width + x)]; }
  const std::array<std::uint8_t, width * height>& pixels() const { return pixels_; }
  // The character printed at a text cell (1-based), a blank where nothing was printed.
  unsigned char text_at(int row, int column) const;
  std::string text_row(int row) const;  // trailing blanks removed
  // The words the graphics screen shows and what the game waits for; the routines that
  // draw words label them here.
  ScreenWords& words() { return words_; }
  const ScreenWords& words() const { return words_; }
  // Grows at every change of what the screen shows, its words and prompt included.
  std::uint64_t version() const { return version_ + words_.changes(); }

 private:
  // "Illegal function call".
  [[noreturn]] static void refuse();
  static void require_byte(int value) {
    if (value < 0 || value > 255) refuse();
  }
  // A colour number above 3 draws as 3.
  static int drawn_colour(int colour) { return colour > 3 ? 3 : colour; }
  void plot(int x, int y, int colour);
  void rasterise(Point p1, Point p2, int colour);
  void rasterise_clipped(Point p1, Point p2, std::uint8_t value);
  void blank_text_and_pixels();
  void new_line();
  void put_character(unsigned char c);
  void write_text(std::string_view text);
  void changed() { ++version_; }

  // A pending span of the fill: a stretch of a row to search for seeds, and the direction
  // it came from.
  struct FillSpan {
    int left, right, y, direction;
  };

  std::size_t fill_queue_capacity_;
  std::vector<FillSpan> fill_queue_;
  ScreenMode mode_ = ScreenMode::Text;
  int background_ = 0;
  int palette_ = 1;
  int text_columns_ = 40;
  int drawing_colour_ = foreground;
  Point last_point_ = centre;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::uint64_t version_ = 0;
  std::array<std::uint8_t, width * height> pixels_{};
  std::array<unsigned char, text_rows * max_text_columns> text_{};
  ScreenWords words_;
};

}  // namespace kalvorinth
