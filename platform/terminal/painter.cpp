// SPDX-License-Identifier: MIT
#include "platform/terminal/painter.h"

#include <algorithm>
#include <string_view>

#include "platform/kit/code_page.h"

namespace kalvorinth {
namespace {

constexpr std::uint64_t unknown_cell = ~std::uint64_t{0};
constexpr std::string_view upper_half = "\xE2\x96\x80";  // U+2580
constexpr std::string_view lower_half = "\xE2\x96\x84";  // U+2584
constexpr std::string_view full_block = "\xE2\x96\x88";  // U+2588
// A terminal that knows synchronised updates shows the frame only when it is complete.
constexpr std::string_view begin_update = "\x1b[?2026h";
constexpr std::string_view end_update = "\x1b[?2026l";

std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

void append_number(std::string& out, unsigned n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out.push_back(digits[--count]);
}

void append_colour(std::string& out, char layer, std::uint32_t c) {
  out.push_back(layer);
  if (c > 0xFFFFFF) {
    out.push_back('9');
    return;
  }
  out += "8;2;";
  append_number(out, c >> 16);
  out.push_back(';');
  append_number(out, (c >> 8) & 0xFF);
  out.push_back(';');
  append_number(out, c & 0xFF);
}

// Splits text into lines of at most width characters at its blanks.
std::vector<std::string> wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line.push_back(' ');
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Point TerminalPainter::origin(TerminalSize size, int columns, int rows) {
  return {std::max(0, (size.columns - columns) / 2), std::max(0, (size.rows - rows) / 2)};
}

Rgb TerminalPainter::pixel_colour(const Screen& screen, int colour_number) const {
  if (scheme_ == ColourScheme::FourShades) {
    const auto level = static_cast<std::uint8_t>(0x55 * std::clamp(colour_number, 0, 3));
    return {level, level, level};
  }
  return colour_rgb(screen, colour_number);
}

void TerminalPainter::reset(TerminalSize size) {
  size_ = size;
  shown_ = Shown::Unknown;
}

void TerminalPainter::paint(const Screen& screen, std::string& out) {
  std::string body;
  const bool graphics = screen.mode() == ScreenMode::Graphics;
  const int columns = graphics ? picture_columns : screen.text_columns();
  const int rows = graphics ? picture_rows : Screen::text_rows;
  if (size_.columns < columns || size_.rows < rows) {
    paint_message(columns, rows, body);
  } else if (graphics) {
    paint_picture(screen, body);
  } else {
    paint_text(screen, body);
  }
  if (body.empty()) return;
  out += begin_update;
  out += body;
  out += end_update;
}

void TerminalPainter::start_over(std::string& body, Shown shown) {
  body += "\x1b[0m\x1b[2J";
  fg_ = bg_ = default_colour;
  cursor_row_ = cursor_column_ = -1;
  shown_ = shown;
  cells_.assign(static_cast<std::size_t>(picture_columns * picture_rows), unknown_cell);
}

void TerminalPainter::move_to(int row, int column, std::string& body) {
  if (row == cursor_row_ && column == cursor_column_) return;
  if (row == cursor_row_ && column > cursor_column_ && cursor_column_ >= 0) {
    body += "\x1b[";
    if (column - cursor_column_ > 1) append_number(body, static_cast<unsigned>(column - cursor_column_));
    body.push_back('C');
  } else {
    body += "\x1b[";
    append_number(body, static_cast<unsigned>(row + 1));
    body.push_back(';');
    append_number(body, static_cast<unsigned>(column + 1));
    body.push_back('H');
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalPainter::advance_cursor(int column) {
  // At the last column the cursor stays put (or waits to wrap): its place is not known.
  if (column + 1 >= size_.columns) cursor_row_ = cursor_column_ = -1;
  else cursor_column_ = column + 1;
}

void TerminalPainter::set_colours(std::uint32_t fg, std::uint32_t bg, std::string& body) {
  if (fg == fg_ && bg == bg_) return;
  body += "\x1b[";
  if (fg != fg_) append_colour(body, '3', fg);
  if (bg != bg_) {
    if (fg != fg_) body.push_back(';');
    append_colour(body, '4', bg);
  }
  body.push_back('m');
  fg_ = fg;
  bg_ = bg;
}

int TerminalPainter::put_cell(std::uint32_t top, std::uint32_t bottom, std::string* body) {
  std::string_view glyph;
  std::uint32_t fg = fg_;
  std::uint32_t bg = bg_;
  if (top == bottom) {
    if (bg_ == top) glyph = " ";
    else if (fg_ == top) glyph = full_block;
    else glyph = " ", bg = top;
  } else if (fg_ == top && bg_ == bottom) {
    glyph = upper_half;
  } else if (fg_ == bottom && bg_ == top) {
    glyph = lower_half;
  } else if (fg_ == top) {
    glyph = upper_half, bg = bottom;
  } else if (bg_ == bottom) {
    glyph = upper_half, fg = top;
  } else if (fg_ == bottom) {
    glyph = lower_half, bg = top;
  } else if (bg_ == top) {
    glyph = lower_half, fg = bottom;
  } else {
    glyph = upper_half, fg = top, bg = bottom;
  }
  if (!body) return (fg == fg_ && bg == bg_) ? static_cast<int>(glyph.size()) : -1;
  set_colours(fg, bg, *body);
  *body += glyph;
  return static_cast<int>(glyph.size());
}

void TerminalPainter::paint_picture(const Screen& screen, std::string& body) {
  if (shown_ != Shown::Picture) start_over(body, Shown::Picture);
  std::uint32_t colours[4];
  for (int n = 0; n < 4; ++n) colours[n] = packed(pixel_colour(screen, n));
  const Point at = origin(size_, picture_columns, picture_rows);
  std::uint64_t wanted[picture_columns];
  for (int row = 0; row < picture_rows; ++row) {
    std::uint64_t* shown = &cells_[static_cast<std::size_t>(row * picture_columns)];
    for (int column = 0; column < picture_columns; ++column) {
      const std::uint32_t top = colours[screen.pixel(column, 2 * row) & 3];
      const std::uint32_t bottom = colours[screen.pixel(column, 2 * row + 1) & 3];
      wanted[column] = (std::uint64_t{top} << 32) | bottom;
    }
    int column = 0;
    while (column < picture_columns) {
      if (wanted[column] == shown[column]) {
        ++column;
        continue;
      }
      // A short run of unchanged cells between changed ones is cheaper to write again
      // than to jump over, when it needs no change of colours.
      if (cursor_row_ == at.y + row && cursor_column_ >= 0 && cursor_column_ < at.x + column) {
        const int gap = at.x + column - cursor_column_;
        const int jump_cost = gap > 1 ? 4 : 3;
        int rewrite_cost = 0;
        for (int c = column - gap; c < column && rewrite_cost >= 0 && rewrite_cost <= jump_cost; ++c) {
          const int cost = put_cell(static_cast<std::uint32_t>(wanted[c] >> 32),
                                    static_cast<std::uint32_t>(wanted[c]), nullptr);
          rewrite_cost = cost < 0 ? -1 : rewrite_cost + cost;
        }
        if (rewrite_cost >= 0 && rewrite_cost <= jump_cost) {
          for (int c = column - gap; c < column; ++c) {
            put_cell(static_cast<std::uint32_t>(wanted[c] >> 32), static_cast<std::uint32_t>(wanted[c]), &body);
          }
          cursor_column_ += gap;
        }
      }
      move_to(at.y + row, at.x + column, body);
      put_cell(static_cast<std::uint32_t>(wanted[column] >> 32), static_cast<std::uint32_t>(wanted[column]), &body);
      shown[column] = wanted[column];
      advance_cursor(at.x + column);
      ++column;
    }
  }
}

void TerminalPainter::paint_text(const Screen& screen, std::string& body) {
  const int columns = screen.text_columns();
  if (shown_ != Shown::Text || shown_columns_ != columns) {
    start_over(body, Shown::Text);
    shown_columns_ = columns;
  }
  const bool coloured = scheme_ == ColourScheme::Colours;
  const std::uint32_t fg = coloured ? packed(text_foreground) : default_colour;
  const std::uint32_t bg = coloured ? packed(text_background) : default_colour;
  const Point at = origin(size_, columns, Screen::text_rows);
  for (int row = 0; row < Screen::text_rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const unsigned char code = screen.text_at(row + 1, column + 1);
      std::uint64_t& shown = cells_[static_cast<std::size_t>(row * columns + column)];
      if (shown == code) continue;
      move_to(at.y + row, at.x + column, body);
      set_colours(fg, bg, body);
      append_utf8(body, (code < 32 || code == 127) ? ' ' : unicode_for_code(code));
      shown = code;
      advance_cursor(at.x + column);
    }
  }
}

void TerminalPainter::paint_message(int columns, int rows, std::string& body) {
  if (shown_ == Shown::Message && shown_columns_ == columns && shown_rows_ == rows) return;
  start_over(body, Shown::Message);
  shown_columns_ = columns;
  shown_rows_ = rows;
  const std::string text = "Kalvorinth needs a terminal of " + std::to_string(columns) + " \xC3\x97 " +
                           std::to_string(rows) + " characters; this one is " + std::to_string(size_.columns) +
                           " \xC3\x97 " + std::to_string(size_.rows) +
                           ". Make the font smaller (in many terminals Ctrl and minus) or the window larger: "
                           "the game goes on as soon as it fits.";
  const int width = std::max(20, size_.columns - 2);
  const std::vector<std::string> lines = wrap(text, width);
  const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The multiplication sign takes two bytes and one cell.
    int cells = 0;
    for (char c : lines[i]) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    move_to(top + static_cast<int>(i), std::max(0, (size_.columns - cells) / 2), body);
    body += lines[i];
    cursor_row_ = cursor_column_ = -1;
  }
}

}  // namespace kalvorinth
