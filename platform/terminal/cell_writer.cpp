// SPDX-License-Identifier: MIT
#include "platform/terminal/cell_writer.h"

#include <tuple>

#include "platform/kit/code_page.h"

namespace kalvorinth {
namespace {

constexpr Cell unknown_cell{0xFFFFFFFF, 0, 0, 0};

// The one form of a cell among those that show the same: a blank ignores its foreground,
// a full block its background, and a cell with a known inverse has two ways round.
Cell canonical(Cell cell) {
  if (cell.glyph == ' ') cell.fg = cell.bg;
  else if (cell.glyph == full_block) cell.bg = cell.fg;
  if (cell.inverse != 0 && std::tie(cell.inverse, cell.bg, cell.fg) < std::tie(cell.glyph, cell.fg, cell.bg)) {
    std::swap(cell.glyph, cell.inverse);
    std::swap(cell.fg, cell.bg);
    if (cell.glyph == ' ') cell.fg = cell.bg;
    else if (cell.glyph == full_block) cell.bg = cell.fg;
  }
  return cell;
}

int utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

void CellWriter::reset(TerminalSize size) {
  size_ = size;
  fg_ = bg_ = unknown_colour;
  forget_cursor();
}

void CellWriter::clear(std::string& out) {
  out += "\x1b[0m\x1b[2J";
  fg_ = bg_ = default_colour;
  forget_cursor();
  std::fill(shown_.begin(), shown_.end(), unknown_cell);
}

void CellWriter::set_area(Point origin, int columns, int rows) {
  origin_ = origin;
  columns_ = columns;
  rows_ = rows;
  shown_.assign(static_cast<std::size_t>(columns * rows), unknown_cell);
}

void CellWriter::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += "\x1b[";
  if (row == cursor_row_ && column > cursor_column_ && cursor_column_ >= 0) {
    if (column - cursor_column_ > 1) append_number(out, static_cast<unsigned>(column - cursor_column_));
    out.push_back('C');
  } else {
    append_number(out, static_cast<unsigned>(row + 1));
    out.push_back(';');
    append_number(out, static_cast<unsigned>(column + 1));
    out.push_back('H');
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void CellWriter::advance_cursor(int column) {
  // At the last column the cursor stays put (or waits to wrap): its place is not known.
  if (column + 1 >= size_.columns) forget_cursor();
  else cursor_column_ = column + 1;
}

void CellWriter::set_colours(std::uint32_t fg, std::uint32_t bg, std::string& out) {
  if (fg == fg_ && bg == bg_) return;
  out += "\x1b[";
  if (fg != fg_) append_colour_parameters(out, '3', fg);
  if (bg != bg_) {
    if (fg != fg_) out.push_back(';');
    append_colour_parameters(out, '4', bg);
  }
  out.push_back('m');
  fg_ = fg;
  bg_ = bg;
}

int CellWriter::put(const Cell& cell, std::string* out) {
  // Each way round, the colours that must change: a blank needs only its background,
  // a full block only its foreground.
  auto changes = [&](char32_t glyph, std::uint32_t fg, std::uint32_t bg) {
    return int{glyph != ' ' && fg != fg_} + int{glyph != full_block && bg != bg_};
  };
  char32_t glyph = cell.glyph;
  std::uint32_t fg = cell.fg, bg = cell.bg;
  if (cell.inverse != 0 && changes(cell.inverse, cell.bg, cell.fg) < changes(glyph, fg, bg)) {
    glyph = cell.inverse;
    std::swap(fg, bg);
  }
  const bool fg_needed = glyph != ' ';
  const bool bg_needed = glyph != full_block;
  if (out == nullptr) {
    return (fg_needed && fg != fg_) || (bg_needed && bg != bg_) ? -1 : utf8_length(glyph);
  }
  set_colours(fg_needed ? fg : fg_, bg_needed ? bg : bg_, *out);
  append_utf8(*out, glyph);
  return utf8_length(glyph);
}

void CellWriter::update(std::span<const Cell> wanted, std::string& out) {
  for (int row = 0; row < rows_; ++row) {
    Cell* shown = &shown_[static_cast<std::size_t>(row * columns_)];
    const Cell* want = &wanted[static_cast<std::size_t>(row * columns_)];
    const int y = origin_.y + row;
    int column = 0;
    while (column < columns_) {
      const Cell cell = canonical(want[column]);
      if (cell == shown[column]) {
        ++column;
        continue;
      }
      // A short run of unchanged cells between changed ones is cheaper to write again
      // than to jump over, when it needs no change of colours.
      if (cursor_row_ == y && cursor_column_ >= 0 && cursor_column_ < origin_.x + column &&
          cursor_column_ >= origin_.x) {
        const int gap = origin_.x + column - cursor_column_;
        const int jump_cost = gap > 1 ? 4 : 3;
        int rewrite_cost = 0;
        for (int c = column - gap; c < column && rewrite_cost >= 0 && rewrite_cost <= jump_cost; ++c) {
          const int cost = put(want[c], nullptr);
          rewrite_cost = cost < 0 ? -1 : rewrite_cost + cost;
        }
        if (rewrite_cost >= 0 && rewrite_cost <= jump_cost) {
          for (int c = column - gap; c < column; ++c) put(want[c], &out);
          cursor_column_ += gap;
        }
      }
      move_to(y, origin_.x + column, out);
      put(want[column], &out);
      shown[column] = cell;
      advance_cursor(origin_.x + column);
      ++column;
    }
  }
}

void CellWriter::write_text(int row, int column, std::string_view text, std::string& out) {
  move_to(row, column, out);
  set_colours(default_colour, default_colour, out);
  out += text;
  forget_cursor();
}

}  // namespace kalvorinth
