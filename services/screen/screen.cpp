// SPDX-License-Identifier: MIT
#include "services/screen/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/error.h"
#include "services/numbers.h"
#include "services/screen/font8x8.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

bool on_screen(int x, int y) { return x >= 0 && x < Screen::width && y >= 0 && y < Screen::height; }

// n pixels of a row from `at`. Most rows a line draws are short: they are written with a
// few overlapping stores in place of a call.
void fill_row(std::uint8_t* at, int n, std::uint8_t value) {
  if (n > 16) {
    std::memset(at, value, static_cast<std::size_t>(n));
    return;
  }
  const std::uint64_t eight = 0x0101010101010101u * value;
  if (n >= 8) {
    std::memcpy(at, &eight, 8);
    std::memcpy(at + n - 8, &eight, 8);
  } else if (n >= 4) {
    const auto four = static_cast<std::uint32_t>(eight);
    std::memcpy(at, &four, 4);
    std::memcpy(at + n - 4, &four, 4);
  } else {
    at[0] = value;
    at[n / 2] = value;
    at[n - 1] = value;
  }
}

}  // namespace

Screen::Screen(std::size_t fill_queue_capacity) : fill_queue_capacity_(fill_queue_capacity) { text_.fill(' '); }

Point Screen::to_point(long double x, long double y) {
  if (!fits_int16(x) || !fits_int16(y)) raise(ErrorKind::Overflow);
  return {round_to_int(x), round_to_int(y)};
}

namespace {

// A block image: a header of four bytes (its width in bits, its height), then its rows of
// two bits a pixel, each row whole bytes.
constexpr std::size_t block_header = 4;
std::size_t block_row_size(int width_px) { return (static_cast<std::size_t>(width_px) * 2 + 7) / 8; }
// Where the pixel at column col of row row lies, and its shift within the byte.
std::size_t block_byte(std::size_t row_size, int row, int col) {
  return block_header + static_cast<std::size_t>(row) * row_size + static_cast<std::size_t>(col) / 4;
}
int block_shift(int col) { return 6 - 2 * (col % 4); }

}  // namespace

std::size_t Screen::block_size(int width_px, int height_rows) {
  return block_header + static_cast<std::size_t>(height_rows) * block_row_size(width_px);
}

void Screen::refuse() { raise(ErrorKind::IllegalFunctionCall); }

// ---- modes and colours ----

void Screen::blank_text_and_pixels() {
  pixels_.fill(0);
  text_.fill(' ');
  words_.clear();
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
  if (row < 1 || row > text_rows) return {};
  // The row's characters taken whole, not one at a time: in the web page each character
  // added is a call through the browser's exception handling.
  const unsigned char* first = text_.data() + static_cast<std::size_t>((row - 1) * max_text_columns);
  std::string line(reinterpret_cast<const char*>(first), static_cast<std::size_t>(text_columns_));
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
    words_.scroll_up(8);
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
    words_.erase({left, top, left + 7, top + 7});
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
//
// The rule is carried along the line as a quotient and a running remainder: the minor
// offset of pixel k is (4 k minor + 3 major) / (4 major), which at k = 0 is 0 with a
// remainder of 3 major; each further pixel adds 4 minor to the remainder and steps the
// minor coordinate once the remainder reaches 4 major. It never steps by more than one
// pixel at a time, since the minor extent is at most the major one.
void Screen::rasterise(Point p1, Point p2, int colour) {
  if (p2.x < p1.x) std::swap(p1, p2);
  const auto value = static_cast<std::uint8_t>(colour);
  if (!on_screen(p1.x, p1.y) || !on_screen(p2.x, p2.y)) {
    rasterise_clipped(p1, p2, value);
    return;
  }
  // Both ends on the screen: so is every pixel between them.
  const int dx = p2.x - p1.x;
  const int ady = std::abs(p2.y - p1.y);
  const std::ptrdiff_t row_step = p2.y >= p1.y ? width : -width;
  std::uint8_t* at = pixels_.data() + static_cast<std::ptrdiff_t>(p1.y) * width + p1.x;
  if (ady == 0) {
    fill_row(at, dx + 1, value);
    return;
  }
  if (dx == 0) {
    for (int k = 0; k <= ady; ++k, at += row_step) *at = value;
    return;
  }
  const bool mostly_vertical = ady >= dx;
  const int major = mostly_vertical ? ady : dx;
  const int increment = 4 * (mostly_vertical ? dx : ady);
  const int denominator = 4 * major;
  const std::ptrdiff_t major_step = mostly_vertical ? row_step : 1;
  const std::ptrdiff_t minor_step = mostly_vertical ? 1 : row_step;
  int remainder = 3 * major;
  for (int k = 0; k <= major; ++k) {
    *at = value;
    at += major_step;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      at += minor_step;
    }
  }
}

// A line with an end off the screen: the same rule from the first pixel whose major
// coordinate lies on the screen (found with one division), each pixel checked.
void Screen::rasterise_clipped(Point p1, Point p2, std::uint8_t value) {
  if ((p1.x < 0 && p2.x < 0) || (p1.x >= width && p2.x >= width)) return;
  if ((p1.y < 0 && p2.y < 0) || (p1.y >= height && p2.y >= height)) return;
  const int dx = p2.x - p1.x;
  const int ady = std::abs(p2.y - p1.y);
  const int step = p2.y >= p1.y ? 1 : -1;
  const bool mostly_vertical = ady >= dx;
  const int major = mostly_vertical ? ady : dx;
  const int minor = mostly_vertical ? dx : ady;

  // Only the pixels k = first .. last have their major coordinate on the screen.
  int first = 0, last = major;
  if (mostly_vertical) {
    first = std::max(first, step > 0 ? -p1.y : p1.y - (height - 1));
    last = std::min(last, step > 0 ? (height - 1) - p1.y : p1.y);
  } else {
    first = std::max(first, -p1.x);
    last = std::min(last, (width - 1) - p1.x);
  }
  if (first > last) return;

  const int denominator = 4 * major;
  const int increment = 4 * minor;
  int offset = 0, remainder = 3 * major;
  if (first > 0) {
    const std::int64_t numerator = 4 * std::int64_t{first} * minor + 3 * std::int64_t{major};
    offset = static_cast<int>(numerator / denominator);
    remainder = static_cast<int>(numerator % denominator);
  }
  int x = mostly_vertical ? p1.x + offset : p1.x + first;
  int y = mostly_vertical ? p1.y + step * first : p1.y + step * offset;
  const int x_major = mostly_vertical ? 0 : 1, y_major = mostly_vertical ? step : 0;
  const int x_minor = mostly_vertical ? 1 : 0, y_minor = mostly_vertical ? 0 : step;
  for (int k = first; k <= last; ++k) {
    if (on_screen(x, y)) pixels_[static_cast<std::size_t>(y * width + x)] = value;
    x += x_major;
    y += y_major;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      x += x_minor;
      y += y_minor;
    }
  }
}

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

  // The queue keeps its storage from one fill to the next.
  std::vector<FillSpan>& queue = fill_queue_;
  queue.clear();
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
  const auto fill_value = static_cast<std::uint8_t>(fill);
  const auto border_value = static_cast<std::uint8_t>(border);
  // Paints the span through (x, y) and reports its extent and whether a pixel changed.
  auto paint_span = [&](int x, int y, int& left, int& right) {
    std::uint8_t* const row = pixels_.data() + static_cast<std::ptrdiff_t>(y) * width;
    left = x;
    while (left > 0 && row[left - 1] != border_value) --left;
    const void* stop = std::memchr(row + x + 1, border_value, static_cast<std::size_t>(width - 1 - x));
    right = stop ? static_cast<int>(static_cast<const std::uint8_t*>(stop) - row) - 1 : width - 1;
    std::uint8_t* const begin = row + left;
    std::uint8_t* const end = row + right + 1;
    if (std::all_of(begin, end, [fill_value](std::uint8_t c) { return c == fill_value; })) return false;
    std::fill(begin, end, fill_value);
    return true;
  };

  int left = 0, right = 0;
  if (paint_span(p.x, p.y, left, right)) {
    push(left, right, p.y - 1, -1);
    push(left, right, p.y + 1, +1);
  }
  while (head < queue.size()) {
    const FillSpan span = queue[head++];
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
  const std::size_t row_size = block_row_size(w);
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
      const std::size_t at = block_byte(row_size, row, col);
      store[at] = static_cast<std::uint8_t>(store[at] | (colour << block_shift(col)));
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
  const std::size_t row_size = block_row_size(w);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const int b = (block[block_byte(row_size, row, col)] >> block_shift(col)) & 3;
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
  // Replace and Inverse set every pixel of the block whatever was there: the words there go.
  if ((action == PutAction::Replace || action == PutAction::Inverse) && w > 0 && h > 0)
    words_.erase({p.x, p.y, p.x + w - 1, p.y + h - 1});
  last_point_ = p;
  changed();
}

}  // namespace kalvorinth
