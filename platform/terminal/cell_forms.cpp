// SPDX-License-Identifier: MIT
#include "platform/terminal/cell_forms.h"

#include <algorithm>

#include "quiz/map_screen.h"

namespace kalvorinth {
namespace {

// The cell's two colours: the one kept exact (colour 3 where there is any, else the
// rarest, the higher number on a tie) and the one the other pixels take: the colour of
// the question where the cell holds any of it (lit_pixels), else the most common of the
// rest, the lower number on a tie.
void two_colours(const int (&count)[4], int lit_pixels, int& on, int& off) {
  on = -1;
  if (count[3] > 0) {
    on = 3;
  } else {
    for (int c = 0; c < 3; ++c) {
      if (count[c] > 0 && (on < 0 || count[c] <= count[on])) on = c;
    }
  }
  off = -1;
  // Where the question's region is narrow (a lake, a small state), the outline and the
  // background would otherwise outnumber it in every cell, and the question vanish.
  if (lit_pixels > 0 && on != question_colour) {
    off = question_colour;
    return;
  }
  for (int c = 0; c < 4; ++c) {
    if (c != on && count[c] > 0 && (off < 0 || count[c] > count[off])) off = c;
  }
}

}  // namespace

void picture_cells(const Screen& screen, Form form, const std::array<std::uint32_t, 4>& colours,
                   std::vector<Cell>& cells) {
  const FormRow& shape = form_row(form);
  const int columns = picture_columns(shape);
  const int rows = picture_rows(shape);
  cells.resize(static_cast<std::size_t>(columns * rows));
  const unsigned all = (1u << (shape.cell_width * shape.cell_height)) - 1;
  Cell* out = cells.data();
  int pixels[8];
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column, ++out) {
      int count[4] = {0, 0, 0, 0};
      int n = 0;
      for (int dy = 0; dy < shape.cell_height; ++dy) {
        // The sextants' last row reaches below the screen: it repeats the screen's last row.
        const int y = std::min(row * shape.cell_height + dy, Screen::height - 1);
        for (int dx = 0; dx < shape.cell_width; ++dx) {
          const int p = screen.pixel(column * shape.cell_width + dx, y) & 3;
          pixels[n++] = p;
          ++count[p];
        }
      }
      int on = 0, off = 0;
      two_colours(count, count[question_colour], on, off);
      if (off < 0) {
        *out = solid_cell(colours[static_cast<std::size_t>(on)]);
        continue;
      }
      unsigned pattern = 0;
      for (int i = 0; i < n; ++i) {
        if (pixels[i] == on) pattern |= 1u << i;
      }
      const char32_t inverse = shape.inverse == Inverse::None ? 0 : shape.glyph(~pattern & all);
      *out = {shape.glyph(pattern), inverse, colours[static_cast<std::size_t>(on)], colours[static_cast<std::size_t>(off)]};
    }
  }
}

namespace {

// The pixels [begin, end) that part `index` of `parts` stands for along a side of `size`
// pixels: at least one.
struct Span {
  int begin, end;
};
Span part_of(int index, int parts, int size) {
  const int begin = index * size / parts;
  return {begin, std::max(begin + 1, (index + 1) * size / parts)};
}

Cell fitted_cell(ScreenPixels pixels, const std::array<std::uint32_t, 4>& colours, int columns, int rows, int column,
                 int row) {
  int quarter[4];
  int lit[4];
  for (int dy = 0; dy < 2; ++dy) {
    const Span ys = part_of(2 * row + dy, 2 * rows, Screen::height);
    for (int dx = 0; dx < 2; ++dx) {
      const Span xs = part_of(2 * column + dx, 2 * columns, Screen::width);
      int count[4] = {0, 0, 0, 0};
      for (int y = ys.begin; y < ys.end; ++y) {
        const std::uint8_t* line = pixels.data() + y * Screen::width;
        for (int x = xs.begin; x < xs.end; ++x) ++count[line[x] & 3];
      }
      // A line of one pixel crossing the area fills about a fifth of it or more.
      const int area = (xs.end - xs.begin) * (ys.end - ys.begin);
      quarter[dy * 2 + dx] = count[3] * 5 >= area ? 3 : count[2] * 5 >= area ? 2 : count[1] > count[0] ? 1 : 0;
      lit[dy * 2 + dx] = count[question_colour];
    }
  }
  // Where the question's region has pixels in the cell but no quarter of its own, the
  // quarter off the lines that holds the most of it takes its colour.
  const int lit_pixels = lit[0] + lit[1] + lit[2] + lit[3];
  if (std::find(std::begin(quarter), std::end(quarter), question_colour) == std::end(quarter)) {
    int most = -1;
    for (int i = 0; i < 4; ++i) {
      const bool line = quarter[i] == 3 || quarter[i] == 2;
      if (!line && lit[i] > 0 && (most < 0 || lit[i] > lit[most])) most = i;
    }
    // In a cell of lines alone, the quarter that holds the most of it: a small region
    // (a lake, a state of a few pixels) may have no other cell.
    if (most < 0 && lit_pixels > 0 && std::count(std::begin(quarter), std::end(quarter), 3) == 4)
      most = static_cast<int>(std::max_element(std::begin(lit), std::end(lit)) - std::begin(lit));
    if (most >= 0) quarter[most] = question_colour;
  }
  int count[4] = {0, 0, 0, 0};
  for (const int q : quarter) ++count[q];
  int on = 0, off = 0;
  two_colours(count, lit_pixels, on, off);
  if (off < 0) return solid_cell(colours[static_cast<std::size_t>(on)]);
  unsigned pattern = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (quarter[i] == on) pattern |= 1u << i;
  }
  return {quadrant_glyph(pattern), quadrant_glyph(~pattern & 15), colours[static_cast<std::size_t>(on)],
          colours[static_cast<std::size_t>(off)]};
}

}  // namespace

void FittedPicture::paint(ScreenPixels pixels, const std::array<std::uint32_t, 4>& colours, int columns, int rows,
                          std::vector<Cell>& cells) {
  const auto count = static_cast<std::size_t>(columns * rows);
  const bool same = known_ && columns == columns_ && rows == rows_ && colours == colours_;
  dirty_.assign(count, !same);
  bool any = !same;
  if (same) {
    // The cells of the rows of pixels that changed, and among them those whose own pixels did.
    auto differs = [&](int y, int x_begin, int x_end) {
      const std::size_t at = static_cast<std::size_t>(y * Screen::width);
      return !std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x_begin)),
                         pixels.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x_end)),
                         previous_.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x_begin)));
    };
    for (int row = 0; row < rows; ++row) {
      const int y_begin = part_of(2 * row, 2 * rows, Screen::height).begin;
      const int y_end = part_of(2 * row + 1, 2 * rows, Screen::height).end;
      bool changed_row = false;
      for (int y = y_begin; y < y_end && !changed_row; ++y) changed_row = differs(y, 0, Screen::width);
      if (!changed_row) continue;
      for (int column = 0; column < columns; ++column) {
        const int x_begin = part_of(2 * column, 2 * columns, Screen::width).begin;
        const int x_end = part_of(2 * column + 1, 2 * columns, Screen::width).end;
        bool changed = false;
        for (int y = y_begin; y < y_end && !changed; ++y) changed = differs(y, x_begin, x_end);
        if (changed) dirty_[static_cast<std::size_t>(row * columns + column)] = any = true;
      }
    }
  }
  if (any) {
    columns_ = columns;
    rows_ = rows;
    colours_ = colours;
    cells_.resize(count);
    draw(pixels, colours);
    previous_.assign(pixels.begin(), pixels.end());
    known_ = true;
  }
  cells.assign(cells_.begin(), cells_.end());
}

void FittedPicture::draw(ScreenPixels pixels, const std::array<std::uint32_t, 4>& colours) {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (!dirty_[i]) continue;
    const int row = static_cast<int>(i) / columns_, column = static_cast<int>(i) % columns_;
    cells_[i] = fitted_cell(pixels, colours, columns_, rows_, column, row);
  }
}

}  // namespace kalvorinth
