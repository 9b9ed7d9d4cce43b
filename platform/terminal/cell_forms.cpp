// SPDX-License-Identifier: MIT
#include "platform/terminal/cell_forms.h"

#include <algorithm>

#ifdef KALVORINTH_HAVE_CHAFA
#include <chafa.h>

#include "platform/terminal/chafa_library.h"
#endif

namespace kalvorinth {
namespace {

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
      two_colours(count, on, off);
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

namespace {

void own_fitted_picture(const Screen& screen, const std::array<Rgb, 4>& colours, ColourDepth depth, int columns,
                        int rows, std::vector<Cell>& cells) {
  std::array<std::uint32_t, 4> written{};
  for (std::size_t n = 0; n < 4; ++n) written[n] = terminal_colour(colours[n], depth);
  fitted_half_blocks(screen, written, columns, rows, cells);
}

}  // namespace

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

// libchafa is opened when the picture is first drawn; where it cannot be, our own half
// blocks draw it.
FittedPicture::FittedPicture() = default;
FittedPicture::~FittedPicture() { delete chafa_; }
bool FittedPicture::uses_chafa() { return chafa_ready(); }

void FittedPicture::paint(const Screen& screen, const std::array<Rgb, 4>& colours, ColourDepth depth, int columns,
                          int rows, std::vector<Cell>& cells) {
  if (!chafa_) {
    if (!chafa_ready()) {
      own_fitted_picture(screen, colours, depth, columns, rows, cells);
      return;
    }
    chafa_set_n_threads(1);
    chafa_ = new Chafa;
  }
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
  own_fitted_picture(screen, colours, depth, columns, rows, cells);
}

#endif

}  // namespace kalvorinth
