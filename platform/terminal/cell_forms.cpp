// SPDX-License-Identifier: MIT
#include "platform/terminal/cell_forms.h"

#include <algorithm>

#ifdef KALVORINTH_HAVE_CHAFA
#include <chafa.h>
#endif

namespace kalvorinth {
namespace {

// The octant patterns that older block characters already draw (bit k is octant k + 1,
// the octants counted along the rows): these have no character in the octant range.
struct Drawn {
  unsigned pattern;
  char32_t glyph;
};
constexpr Drawn drawn_octants[] = {
    {0x00, ' '},     {0x01, 0x1CEA8}, {0x02, 0x1CEAB}, {0x03, 0x1FB82}, {0x05, 0x2598},  {0x0A, 0x259D},
    {0x0F, 0x2580},  {0x14, 0x1FBE6}, {0x28, 0x1FBE7}, {0x3F, 0x1FB85}, {0x40, 0x1CEA3}, {0x50, 0x2596},
    {0x55, 0x258C},  {0x5A, 0x259E},  {0x5F, 0x259B},  {0x80, 0x1CEA0}, {0xA0, 0x2597},  {0xA5, 0x259A},
    {0xAA, 0x2590},  {0xAF, 0x259C},  {0xC0, 0x2582},  {0xF0, 0x2584},  {0xF5, 0x2599},  {0xFA, 0x259F},
    {0xFC, 0x2586},  {0xFF, full_block},
};

constexpr std::array<char32_t, 256> octant_table = [] {
  std::array<char32_t, 256> table{};
  char32_t next = 0x1CD00;  // the octants in the order of their patterns, the drawn ones left out
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    char32_t glyph = 0;
    for (const Drawn& d : drawn_octants) {
      if (d.pattern == pattern) glyph = d.glyph;
    }
    table[pattern] = glyph != 0 ? glyph : next++;
  }
  return table;
}();
static_assert(octant_table[0xFE] == 0x1CDE5, "230 octants, U+1CD00 to U+1CDE5");

// The cell's two colours: the one kept exact (colour 3 where there is any, else the
// rarest, the higher number on a tie) and the one the other pixels take (the most
// common of the rest, the lower number on a tie).
void two_colours(const int (&count)[4], int& on, int& off) {
  on = -1;
  if (count[3] > 0) {
    on = 3;
  } else {
    for (int c = 0; c < 3; ++c) {
      if (count[c] > 0 && (on < 0 || count[c] <= count[on])) on = c;
    }
  }
  off = -1;
  for (int c = 0; c < 4; ++c) {
    if (c != on && count[c] > 0 && (off < 0 || count[c] > count[off])) off = c;
  }
}


}  // namespace

char32_t half_glyph(unsigned pattern) {
  constexpr char32_t glyphs[4] = {' ', 0x2580, 0x2584, full_block};
  return glyphs[pattern & 3];
}

char32_t sextant_glyph(unsigned pattern) {
  pattern &= 0x3F;
  // The two half blocks are older characters, left out of the sextant range.
  if (pattern == 0) return ' ';
  if (pattern == 0x3F) return full_block;
  if (pattern == 0x15) return 0x258C;
  if (pattern == 0x2A) return 0x2590;
  return 0x1FB00 + pattern - 1 - (pattern > 0x15 ? 1 : 0) - (pattern > 0x2A ? 1 : 0);
}

char32_t octant_glyph(unsigned pattern) { return octant_table[pattern & 0xFF]; }

char32_t braille_glyph(unsigned pattern) {
  // Braille numbers its dots down the left column (1, 2, 3), then the right (4, 5, 6),
  // then the bottom row (7, 8).
  constexpr unsigned dot_bit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned dots = 0;
  for (int i = 0; i < 8; ++i) {
    if (pattern & (1u << i)) dots |= dot_bit[i];
  }
  return 0x2800 + dots;
}

void picture_cells(const Screen& screen, CellShape shape, const std::array<std::uint32_t, 4>& colours,
                   std::vector<Cell>& cells) {
  const ShapeGeometry g = shape_geometry(shape);
  cells.resize(static_cast<std::size_t>(g.columns * g.rows));
  const unsigned all = (1u << (g.cell_width * g.cell_height)) - 1;
  char32_t (*glyph_of)(unsigned) = shape == CellShape::Half      ? half_glyph
                                   : shape == CellShape::Sextant ? sextant_glyph
                                   : shape == CellShape::Octant  ? octant_glyph
                                                                 : braille_glyph;
  Cell* out = cells.data();
  int pixels[8];
  for (int row = 0; row < g.rows; ++row) {
    for (int column = 0; column < g.columns; ++column, ++out) {
      int count[4] = {0, 0, 0, 0};
      int n = 0;
      for (int dy = 0; dy < g.cell_height; ++dy) {
        // The sextants' last row reaches below the screen: it repeats the screen's last row.
        const int y = std::min(row * g.cell_height + dy, Screen::height - 1);
        for (int dx = 0; dx < g.cell_width; ++dx) {
          const int p = screen.pixel(column * g.cell_width + dx, y) & 3;
          pixels[n++] = p;
          ++count[p];
        }
      }
      int on = 0, off = 0;
      two_colours(count, on, off);
      if (off < 0) {
        *out = solid_cell(colours[static_cast<std::size_t>(on)]);
        continue;
      }
      unsigned pattern = 0;
      for (int i = 0; i < n; ++i) {
        if (pixels[i] == on) pattern |= 1u << i;
      }
      // Braille's dots are the lines: the other way round its cells would show a grid
      // of holes, so it has no inverse.
      const char32_t inverse = shape == CellShape::Braille ? 0 : glyph_of(~pattern & all);
      *out = {glyph_of(pattern), inverse, colours[static_cast<std::size_t>(on)], colours[static_cast<std::size_t>(off)]};
    }
  }
}

void fitted_half_blocks(const Screen& screen, const std::array<std::uint32_t, 4>& colours, int columns, int rows,
                        std::vector<Cell>& cells) {
  cells.resize(static_cast<std::size_t>(columns * rows));
  const int height = rows * 2;
  auto sample = [&](int x, int y) {
    const int x0 = x * Screen::width / columns, x1 = std::max(x0 + 1, (x + 1) * Screen::width / columns);
    const int y0 = y * Screen::height / height, y1 = std::max(y0 + 1, (y + 1) * Screen::height / height);
    int count[4] = {0, 0, 0, 0};
    for (int sy = y0; sy < y1; ++sy) {
      for (int sx = x0; sx < x1; ++sx) ++count[screen.pixel(sx, sy) & 3];
    }
    // A line of one pixel crossing the area fills about a fifth of it.
    const int area = (x1 - x0) * (y1 - y0);
    if (count[3] * 5 >= area) return 3;
    if (count[2] * 5 >= area) return 2;
    return count[1] > count[0] ? 1 : 0;
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int top = sample(column, 2 * row);
      const int bottom = sample(column, 2 * row + 1);
      const std::uint32_t fg = colours[static_cast<std::size_t>(top)];
      const std::uint32_t bg = colours[static_cast<std::size_t>(bottom)];
      cells[static_cast<std::size_t>(row * columns + column)] =
          top == bottom ? solid_cell(fg) : Cell{half_glyph(1), half_glyph(2), fg, bg};
    }
  }
}

#ifdef KALVORINTH_HAVE_CHAFA

struct FittedPicture::Chafa {
  ChafaCanvas* canvas = nullptr;
  int columns = 0;
  int rows = 0;
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(static_cast<std::size_t>(Screen::width * Screen::height * 4));

  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
  }
  void make(int c, int r) {
    if (canvas && c == columns && r == rows) return;
    if (canvas) chafa_canvas_unref(canvas);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    // Halves and quadrants are in nearly every terminal font; the eighths, sextants and
    // braille are not.
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                                                       CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_SPACE));
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, c, r);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_work_factor(config, 1.0f);
    canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    columns = c;
    rows = r;
  }
};

FittedPicture::FittedPicture() : chafa_(new Chafa) { chafa_set_n_threads(1); }
FittedPicture::~FittedPicture() { delete chafa_; }
bool FittedPicture::uses_chafa() { return true; }

void FittedPicture::paint(const Screen& screen, const std::array<Rgb, 4>& colours, ColourDepth depth, int columns,
                          int rows, std::vector<Cell>& cells) {
  chafa_->make(columns, rows);
  std::uint8_t* p = chafa_->rgba.data();
  for (const std::uint8_t pixel : screen.pixels()) {
    const Rgb c = colours[pixel & 3];
    *p++ = c.r;
    *p++ = c.g;
    *p++ = c.b;
    *p++ = 0xFF;
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa_->rgba.data(), Screen::width,
                               Screen::height, Screen::width * 4);
  cells.resize(static_cast<std::size_t>(columns * rows));
  auto written = [&](gint packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return terminal_colour({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                            static_cast<std::uint8_t>(v)},
                           depth);
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      gint fg = 0, bg = 0;
      const gunichar glyph = chafa_canvas_get_char_at(chafa_->canvas, column, row);
      chafa_canvas_get_colors_at(chafa_->canvas, column, row, &fg, &bg);
      cells[static_cast<std::size_t>(row * columns + column)] = {glyph, 0, written(fg), written(bg)};
    }
  }
}

#else

FittedPicture::FittedPicture() = default;
FittedPicture::~FittedPicture() = default;
bool FittedPicture::uses_chafa() { return false; }

void FittedPicture::paint(const Screen& screen, const std::array<Rgb, 4>& colours, ColourDepth depth, int columns,
                          int rows, std::vector<Cell>& cells) {
  std::array<std::uint32_t, 4> written{};
  for (std::size_t n = 0; n < 4; ++n) written[n] = terminal_colour(colours[n], depth);
  fitted_half_blocks(screen, written, columns, rows, cells);
}

#endif

}  // namespace kalvorinth
