// SPDX-License-Identifier: MIT
#pragma once
// The graphics screen as character cells. The exact forms give each cell a block of
// pixels (its size and characters are the form's row in forms.h). A cell whose pixels hold one or two colours shows exactly those pixels in those colours. Where
// three or four colours meet, the pixels of colour 3 (the outline, the lines and the
// text) stay exact, and the cell's other pixels take the most common of its other colours.
// Without colour 3 the rarest colour is kept exact in the same way. The fitted form scales
// the picture to a terminal too small for the exact forms.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/forms.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The cells of the whole screen in a form of cells (forms.h), row by row; `colours` are
// the written forms of the colour numbers 0 to 3.
void picture_cells(const Screen& screen, Form form, const std::array<std::uint32_t, 4>& colours,
                   std::vector<Cell>& cells);

// The cells of the screen scaled into columns x rows, for a terminal too small for the
// exact forms. With libchafa the cells are its choice of half blocks and quadrants and
// their colours; without it, half blocks, each pixel the colour of the lines (3, then 2)
// where they fill at least a fifth of the area it stands for, else its commonest colour.
class FittedPicture {
 public:
  FittedPicture();
  ~FittedPicture();
  FittedPicture(const FittedPicture&) = delete;
  FittedPicture& operator=(const FittedPicture&) = delete;

  void paint(const Screen& screen, const std::array<Rgb, 4>& colours, ColourDepth depth, int columns, int rows,
             std::vector<Cell>& cells);
  // Whether libchafa draws it: the build has it and it opens here.
  static bool uses_chafa();

 private:
  struct Chafa;
  Chafa* chafa_ = nullptr;
};

// Our own half-block form of the fitted picture, also the one without libchafa.
void fitted_half_blocks(const Screen& screen, const std::array<std::uint32_t, 4>& colours, int columns, int rows,
                        std::vector<Cell>& cells);

}  // namespace kalvorinth
