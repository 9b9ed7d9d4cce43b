// SPDX-License-Identifier: MIT
#pragma once
// The graphics screen as character cells. The exact forms give each cell a block of
// pixels: 1 x 2 (half blocks), 2 x 3 (sextants) or 2 x 4 (octants or braille). A cell
// whose pixels hold one or two colours shows exactly those pixels in those colours. Where
// three or four colours meet, the pixels of colour 3 (the outline, the lines and the
// text) stay exact, and the cell's other pixels take the most common of its other colours.
// Without colour 3 the rarest colour is kept exact in the same way. The fitted form scales
// the picture to a terminal too small for the exact forms.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/terminal/cell_writer.h"
#include "services/screen/screen.h"

namespace kalvorinth {

enum class CellShape : std::uint8_t { Half, Sextant, Octant, Braille };

struct ShapeGeometry {
  int cell_width;   // pixels a cell across
  int cell_height;  // and down
  int columns;      // cells the whole screen takes
  int rows;
};

constexpr ShapeGeometry shape_geometry(CellShape shape) {
  switch (shape) {
    case CellShape::Half: return {1, 2, Screen::width, Screen::height / 2};
    case CellShape::Sextant: return {2, 3, Screen::width / 2, (Screen::height + 2) / 3};
    case CellShape::Octant:
    case CellShape::Braille: break;
  }
  return {2, 4, Screen::width / 2, Screen::height / 4};
}

// The character of a block of pixels: bit (row * width + column) of the pattern set
// where the pixel has the foreground colour. Half blocks have one column, sextants and
// octants and braille two. A pattern of none is a blank, of all a full block.
char32_t half_glyph(unsigned pattern);
char32_t sextant_glyph(unsigned pattern);
char32_t octant_glyph(unsigned pattern);
char32_t braille_glyph(unsigned pattern);

// The cells of the whole screen in this shape, row by row; `colours` are the written
// forms of the colour numbers 0 to 3.
void picture_cells(const Screen& screen, CellShape shape, const std::array<std::uint32_t, 4>& colours,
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
  // Whether libchafa draws it in this build.
  static bool uses_chafa();

 private:
  struct Chafa;
  Chafa* chafa_ = nullptr;
};

// Our own half-block form of the fitted picture, also the one without libchafa.
void fitted_half_blocks(const Screen& screen, const std::array<std::uint32_t, 4>& colours, int columns, int rows,
                        std::vector<Cell>& cells);

}  // namespace kalvorinth
