// SPDX-License-Identifier: MIT
#pragma once
// The graphics screen as character cells. The exact forms give each cell a block of
// pixels (its size and characters are the form's row in forms.h). A cell whose pixels
// hold one or two colours shows exactly those pixels in those colours. Where
// three or four colours meet, the pixels of colour 3 (the outline, the lines and the
// text) stay exact, and the cell's other pixels take the colour of the question's region
// where the cell holds any of it (so the question never vanishes), else the most common of
// its other colours. Without colour 3 the rarest colour is kept exact in the same way. The
// fitted form scales the picture to a terminal too small for the exact forms.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/forms.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The cells of the whole screen in a form of cells (forms.h), row by row; `colours` are
// the written forms of the colour numbers 0 to 3.
void picture_cells(const Screen& screen, Form form, const std::array<std::uint32_t, 4>& colours,
                   std::vector<Cell>& cells);

// A picture of the graphics screen's size, a colour number a pixel, row by row.
using ScreenPixels = std::span<const std::uint8_t, Screen::width * Screen::height>;

// The picture scaled into columns x rows, for a terminal too small for the exact forms:
// each cell a quadrant character (in nearly every font) of two colours. Each quarter takes
// the colour of the lines (3, then 2) where they fill at least a fifth of the area it
// stands for, else the area's commonest colour; the cell then keeps the quarters of colour
// 3 (or, without it, of its rarest colour) exact and gives the others the commonest of the
// rest, as the exact forms do. So a line of one pixel stays a line a quarter wide, and a
// filled region keeps its colour; a cell that holds any pixel of the question's region
// shows its colour (in a cell of lines alone, in the quarter that holds the most of it).
// Only the cells whose pixels changed since the last paint are worked out again.
class FittedPicture {
 public:
  void paint(ScreenPixels pixels, const std::array<std::uint32_t, 4>& colours, int columns, int rows,
             std::vector<Cell>& cells);
  // The next paint works out every cell.
  void forget() { known_ = false; }

 private:
  // Works out the cells marked in dirty_.
  void draw(ScreenPixels pixels, const std::array<std::uint32_t, 4>& colours);

  bool known_ = false;  // cells_ shows previous_ in this size and these colours
  int columns_ = 0;
  int rows_ = 0;
  std::array<std::uint32_t, 4> colours_{};
  std::vector<std::uint8_t> previous_;
  std::vector<Cell> cells_;
  std::vector<bool> dirty_;
};

}  // namespace kalvorinth
