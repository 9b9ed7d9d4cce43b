// SPDX-License-Identifier: MIT
#include "services/screen/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "services/error.h"
#include "services/numbers.h"
#include "services/screen/font8x8.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

void require_byte(int value) {
  if (value < 0 || value > 255) raise(ErrorKind::IllegalFunctionCall);
}

int drawn_colour(int colour) { return colour > 3 ? 3 : colour; }

bool on_screen(int x, int y) { return x >= 0 && x < Screen::width && y >= 0 && y < Screen::height; }

}  // namespace

Screen::Screen(std::size_t fill_queue_capacity) : fill_queue_capacity_(fill_queue_capacity) { text_.fill(' '); }

Point Screen::to_point(long double x, long double y) {
  if (!fits_int16(x) || !fits_int16(y)) raise(ErrorKind::Overflow);
  return {round_to_int(x), round_to_int(y)};
}

std::size_t Screen::block_size(int width_px, int height_rows) {
  const std::size_t row_size = (static_cast<std::size_t>(width_px) * 2 + 7) / 8;
  return 4 + static_cast<std::size_t>(height_rows) * row_size;
}

void Screen::require_graphics() const {
  if (mode_ != ScreenMode::Graphics) raise(ErrorKind::IllegalFunctionCall);
}

// ---- modes and colours ----

void Screen::blank_text_and_pixels() {
  pixels_.fill(0);
  text_.fill(' ');
  cursor_row_ = 1;
  cursor_column_ = 1;
  changed();
}

void Screen::set_screen_mode(int mode) {
  require_byte(mode);
  if (mode != 0 && mode != 1) raise(ErrorKind::IllegalFunctionCall);
  const ScreenMode wanted = mode == 1 ? ScreenMode::Graphics : ScreenMode::Text;
  // Selecting the mode already in force changes nothing at all: the game relies on it
  // to keep the map on the screen after each fill.
  if (wanted == mode_) return;
  mode_ = wanted;
  text_columns_ = 40;
  drawing_colour_ = foreground;
  last_point_ = centre;
  blank_text_and_pixels();
}

void Screen::set_colors(int background, int palette) {
  require_byte(background);
  require_byte(palette);
  background_ = background & 0x0F;
  palette_ = palette;
  changed();
}

void Screen::clear_screen() {
  if (mode_ == ScreenMode::Graphics) {
    last_point_ = centre;
    drawing_colour_ = foreground;
  }
  blank_text_and_pixels();
}

void Screen::set_text_width(int columns) {
  require_byte(columns);
  if (columns != 40 && columns != 80) raise(ErrorKind::IllegalFunctionCall);
  if (mode_ != ScreenMode::Text) raise(ErrorKind::IllegalFunctionCall);
  if (columns == text_columns_) return;
  text_columns_ = columns;
  blank_text_and_pixels();
}

// ---- text ----

unsigned char Screen::text_at(int row, int column) const {
  if (row < 1 || row > text_rows || column < 1 || column > max_text_columns) return ' ';
  return text_[static_cast<std::size_t>((row - 1) * max_text_columns + (column - 1))];
}

std::string Screen::text_row(int row) const {
  std::string line;
  for (int c = 1; c <= text_columns_; ++c) line.push_back(static_cast<char>(text_at(row, c)));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void Screen::locate(int row, int column) {
  if (row < 1 || row > text_rows || column < 1 || column > text_columns_)
    raise(ErrorKind::IllegalFunctionCall);
  cursor_row_ = row;
  cursor_column_ = column;
}

// Printing past the last row scrolls the screen up by one text row.
void Screen::new_line() {
  cursor_column_ = 1;
  if (cursor_row_ < text_rows) {
    ++cursor_row_;
    return;
  }
  std::copy(text_.begin() + max_text_columns, text_.end(), text_.begin());
  std::fill(text_.end() - max_text_columns, text_.end(), ' ');
  if (mode_ == ScreenMode::Graphics) {
    std::copy(pixels_.begin() + width * 8, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - width * 8, pixels_.end(), 0);
  }
  changed();
}

void Screen::put_character(unsigned char c) {
  if (cursor_column_ > text_columns_) new_line();
  text_[static_cast<std::size_t>((cursor_row_ - 1) * max_text_columns + (cursor_column_ - 1))] = c;
  if (mode_ == ScreenMode::Graphics) {
    // The character replaces its whole cell: strokes in colour 3, the rest colour 0.
    const FontGlyph& glyph = font_glyph(c);
    const int left = 8 * (cursor_column_ - 1);
    const int top = 8 * (cursor_row_ - 1);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        const bool ink = (glyph[static_cast<std::size_t>(row)] >> (7 - col)) & 1;
        pixels_[static_cast<std::size_t>((top + row) * width + left + col)] = ink ? foreground : 0;
      }
    }
  }
  ++cursor_column_;
  changed();
}

void Screen::write_text(std::string_view text) {
  const int remaining = text_columns_ - cursor_column_ + 1;
  if (static_cast<int>(text.size()) > remaining && cursor_column_ != 1) new_line();
  for (char c : text) put_character(static_cast<unsigned char>(c));
}

void Screen::print_text(std::string_view text, Separator separator) {
  write_text(text);
  switch (separator) {
    case Separator::Semicolon:
      break;
    case Separator::Comma: {
      const int zone = ((cursor_column_ - 1) / 14 + 1) * 14 + 1;
      if (zone + 13 > text_columns_) {
        new_line();
      } else {
        while (cursor_column_ < zone) put_character(' ');
      }
      break;
    }
    case Separator::EndOfLine:
      new_line();
      break;
  }
}

void Screen::print_number(long double value, Separator separator) {
  std::string text = value < 0 ? "-" : " ";
  const long double magnitude = std::fabs(value);
  char digits[32];
  if (magnitude == std::floor(magnitude) && magnitude < 1e7L) {
    std::snprintf(digits, sizeof digits, "%.0Lf", magnitude);
  } else {
    // Seven significant digits, without trailing zeros and without a leading zero.
    std::snprintf(digits, sizeof digits, "%.7LG", magnitude);
  }
  std::string body = digits;
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  text += body;
  text += ' ';
  print_text(text, separator);
}

void Screen::tab_to(int column) {
  int target = column > text_columns_ ? column % text_columns_ : column;
  if (target < 1) target = 1;
  if (cursor_column_ > target) new_line();
  while (cursor_column_ < target) put_character(' ');
}

// ---- graphics ----

void Screen::plot(int x, int y, int colour) {
  if (!on_screen(x, y)) return;
  pixels_[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour);
}

// The line rule: drawn from the left end; the minor coordinate of the k-th pixel is the
// start value plus floor(k * minor / major + 3/4), so it steps as soon as the exact line
// has passed a quarter of a pixel. Only the pixels on the screen are set, which clips the
// segment exactly where the whole line would cross the screen's edges.
void Screen::rasterise(Point p1, Point p2, int colour) {
  if (p2.x < p1.x) std::swap(p1, p2);
  const std::int64_t dx = p2.x - p1.x;
  const std::int64_t ady = std::abs(p2.y - p1.y);
  const int step = p2.y >= p1.y ? 1 : -1;
  if ((p1.x < 0 && p2.x < 0) || (p1.x >= width && p2.x >= width)) return;
  if ((p1.y < 0 && p2.y < 0) || (p1.y >= height && p2.y >= height)) return;
  if (dx == 0 || ady >= dx) {
    // Mostly vertical: one pixel per row.
    std::int64_t first = 0, last = ady;
    // Rows on the screen only.
    const std::int64_t to_top = step > 0 ? -p1.y : p1.y - (height - 1);
    const std::int64_t to_bottom = step > 0 ? (height - 1) - p1.y : p1.y;
    first = std::max<std::int64_t>(first, to_top);
    last = std::min<std::int64_t>(last, to_bottom);
    for (std::int64_t k = first; k <= last; ++k) {
      const std::int64_t minor = dx == 0 ? 0 : (4 * k * dx + 3 * ady) / (4 * ady);
      plot(static_cast<int>(p1.x + minor), static_cast<int>(p1.y + step * k), colour);
    }
  } else {
    // Mostly horizontal: one pixel per column.
    const std::int64_t first = std::max<std::int64_t>(0, -p1.x);
    const std::int64_t last = std::min<std::int64_t>(dx, (width - 1) - p1.x);
    for (std::int64_t k = first; k <= last; ++k) {
      const std::int64_t minor = (4 * k * ady + 3 * dx) / (4 * dx);
      plot(static_cast<int>(p1.x + k), static_cast<int>(p1.y + step * minor), colour);
    }
  }
}

void Screen::stroke(Point from, Point to) {
  require_graphics();
  rasterise(from, to, drawing_colour_);
  changed();
}

void Screen::line(Point p1, Point p2, int colour) {
  require_graphics();
  require_byte(colour);
  drawing_colour_ = drawn_colour(colour);
  rasterise(p1, p2, drawing_colour_);
  last_point_ = p2;
  changed();
}

void Screen::line_to(Point p2, int colour) { line(last_point_, p2, colour); }

void Screen::set_point(Point p, int colour) {
  require_graphics();
  require_byte(colour);
  drawing_colour_ = drawn_colour(colour);
  plot(p.x, p.y, drawing_colour_);
  last_point_ = p;
  changed();
}

// The fill works by horizontal spans. A pending span is a stretch of a row to search for
// seeds, the direction it came from, and the extent of its parent, whose overhang is
// searched again in the parent's row.
void Screen::fill_region(Point p, int fill, int border) {
  require_graphics();
  require_byte(fill);
  require_byte(border);
  fill = drawn_colour(fill);
  border = drawn_colour(border);
  last_point_ = p;
  if (!on_screen(p.x, p.y)) return;
  drawing_colour_ = fill;
  if (pixel(p.x, p.y) == border) return;

  struct Pending {
    int left, right, y, direction;
  };
  std::vector<Pending> queue;
  queue.reserve(256);
  std::size_t head = 0;
  auto push = [&](int left, int right, int y, int direction) {
    if (y < 0 || y >= height || left > right) return;
    if (queue.size() - head >= fill_queue_capacity_) raise(ErrorKind::OutOfMemory);
    if (head > 4096 && head * 2 > queue.size()) {
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    queue.push_back({left, right, y, direction});
  };
  // Paints the span through (x, y) and reports its extent and whether a pixel changed.
  auto paint_span = [&](int x, int y, int& left, int& right) {
    left = x;
    right = x;
    while (left > 0 && pixel(left - 1, y) != border) --left;
    while (right < width - 1 && pixel(right + 1, y) != border) ++right;
    bool any_changed = false;
    for (int i = left; i <= right; ++i) {
      std::uint8_t& px = pixels_[static_cast<std::size_t>(y * width + i)];
      if (px != fill) {
        px = static_cast<std::uint8_t>(fill);
        any_changed = true;
      }
    }
    return any_changed;
  };

  int left = 0, right = 0;
  if (paint_span(p.x, p.y, left, right)) {
    push(left, right, p.y - 1, -1);
    push(left, right, p.y + 1, +1);
  }
  while (head < queue.size()) {
    const Pending span = queue[head++];
    int x = span.left;
    while (x <= span.right) {
      if (pixel(x, span.y) == border) {
        ++x;
        continue;
      }
      if (paint_span(x, span.y, left, right)) {
        push(left, right, span.y + span.direction, span.direction);
        if (left < span.left) push(left, span.left - 1, span.y - span.direction, -span.direction);
        if (right > span.right) push(span.right + 1, right, span.y - span.direction, -span.direction);
      }
      x = right + 2;
    }
  }
  changed();
}

void Screen::capture_block(Point p1, Point p2, std::span<std::uint8_t> store) {
  require_graphics();
  const int left = std::min(p1.x, p2.x);
  const int top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1;
  const int h = std::abs(p2.y - p1.y) + 1;
  if (store.size() < block_size(w, h)) raise(ErrorKind::IllegalFunctionCall);
  const std::size_t row_size = (static_cast<std::size_t>(w) * 2 + 7) / 8;
  std::fill(store.begin(), store.begin() + static_cast<std::ptrdiff_t>(block_size(w, h)), 0);
  const unsigned bits = static_cast<unsigned>(w) * 2;
  store[0] = static_cast<std::uint8_t>(bits & 0xFF);
  store[1] = static_cast<std::uint8_t>(bits >> 8);
  store[2] = static_cast<std::uint8_t>(h & 0xFF);
  store[3] = static_cast<std::uint8_t>(h >> 8);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const int x = left + col, y = top + row;
      // Outside the screen a block reads background.
      const int colour = on_screen(x, y) ? pixel(x, y) : 0;
      const std::size_t at = 4 + static_cast<std::size_t>(row) * row_size + static_cast<std::size_t>(col) / 4;
      store[at] = static_cast<std::uint8_t>(store[at] | (colour << (6 - 2 * (col % 4))));
    }
  }
  last_point_ = p2;
}

void Screen::put_block(Point p, std::span<const std::uint8_t> block, PutAction action) {
  require_graphics();
  if (block.size() < 4) raise(ErrorKind::IllegalFunctionCall);
  const int w = (block[0] | (block[1] << 8)) / 2;
  const int h = block[2] | (block[3] << 8);
  if (p.x < 0 || p.y < 0 || p.x + w - 1 > width - 1 || p.y + h - 1 > height - 1)
    raise(ErrorKind::IllegalFunctionCall);
  if (block.size() < block_size(w, h)) raise(ErrorKind::IllegalFunctionCall);
  const std::size_t row_size = (static_cast<std::size_t>(w) * 2 + 7) / 8;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const std::size_t at = 4 + static_cast<std::size_t>(row) * row_size + static_cast<std::size_t>(col) / 4;
      const int b = (block[at] >> (6 - 2 * (col % 4))) & 3;
      std::uint8_t& s = pixels_[static_cast<std::size_t>((p.y + row) * width + p.x + col)];
      switch (action) {
        case PutAction::Or: s = static_cast<std::uint8_t>(s | b); break;
        case PutAction::And: s = static_cast<std::uint8_t>(s & b); break;
        case PutAction::Inverse: s = static_cast<std::uint8_t>(3 - b); break;
        case PutAction::Replace: s = static_cast<std::uint8_t>(b); break;
        case PutAction::Xor: s = static_cast<std::uint8_t>(s ^ b); break;
      }
    }
  }
  last_point_ = p;
  changed();
}

}  // namespace kalvorinth
