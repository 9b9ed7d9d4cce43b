// SPDX-License-Identifier: MIT
// Fuzz target: what a terminal says of itself, and the picture that follows from it. The
// input is the terminal's size as the kernel reports it (columns, rows, width and height
// in pixels: four 16-bit numbers, low byte first), a byte that picks the form (--cells)
// and the width of the text screen, then the bytes the terminal sends while and after it
// is asked (0xFE ends a read, 0xFF lets a wait run out, as in terminal_keys).
// For any input: the size and what is learned stay within their plausible ranges; the
// layout of the graphics and the text screen lies inside the terminal; a picture in real
// pixels stays within the largest picture, above the last row, in cells large enough that
// it is cut into a bounded number of tiles; the fitted picture stays within its bounds.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/pixels.h"
#include "platform/terminal/probe.h"

namespace kalvorinth::fuzz {
namespace {

constexpr std::size_t header = 9;
// The forms the fuzzer may ask for: auto and every form --cells offers.
constexpr Form asked_forms[] = {Form::Automatic, Form::Pixels, Form::Sixel,   Form::Kitty, Form::Half,
                                Form::Sextant,   Form::Octant, Form::Braille, Form::Fit};

int number_at(const std::uint8_t* data, std::size_t at) { return data[at] | data[at + 1] << 8; }

void require_inside(const Layout& layout, TerminalSize size, std::string_view what) {
  if (layout.form == Form::Message) return;
  const std::string name(what);
  require(layout.columns > 0 && layout.rows > 0, name + " is empty");
  require(layout.origin.x >= 0 && layout.origin.y >= 0, name + " starts outside the terminal");
  require(layout.origin.x + layout.columns <= size.columns && layout.origin.y + layout.rows <= size.rows,
          name + " reaches outside the terminal");
}

void require_picture_bounds(const Layout& layout, TerminalSize size) {
  switch (form_row(layout.form).drawing) {
    case Drawing::Pixels: {
      const PixelPlacement& p = layout.pixels;
      require(p.width >= Screen::width / 4 && p.height >= Screen::height / 4, "the picture is too small to show");
      require(p.width <= largest_picture_width && p.height <= largest_picture_height,
              "the picture is larger than the largest picture");
      require(p.cell_width >= least_cell_pixels && p.cell_height >= least_cell_pixels,
              "the picture's cells are implausibly small");
      require(layout.columns * p.cell_width >= p.width && layout.rows * p.cell_height >= p.height,
              "the picture's cells do not hold it");
      require(layout.origin.y + layout.rows <= size.rows - 1, "the picture reaches the last row");
      require(p.column == layout.origin.x && p.row == layout.origin.y, "the picture is not where its cells are");
      PixelPicture picture(form_row(layout.form).protocol);
      picture.place(p);
      break;
    }
    case Drawing::Fitted:
      require(layout.columns <= largest_fit_columns && layout.rows <= largest_fit_rows,
              "the fitted picture is larger than it needs to be");
      break;
    case Drawing::Cells:
      require(layout.columns == picture_columns(form_row(layout.form)) &&
                  layout.rows == picture_rows(form_row(layout.form)),
              "a form of cells does not take the whole screen");
      break;
    case Drawing::Choice: finding("the layout is a choice, not a form that draws");
    case Drawing::Message:
    case Drawing::Text: break;
  }
}

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth;
  using namespace kalvorinth::fuzz;
  if (size < header) return 0;
  const TerminalSize terminal = plausible_size(number_at(data, 0), number_at(data, 2), number_at(data, 4), number_at(data, 6));
  require(terminal.columns >= 1 && terminal.columns <= most_cells && terminal.rows >= 1 && terminal.rows <= most_cells,
          "the terminal's size is out of its range");
  if (terminal.pixel_width > 0) {
    const int cell_width = terminal.pixel_width / terminal.columns, cell_height = terminal.pixel_height / terminal.rows;
    require(cell_width >= least_cell_pixels && cell_width <= most_cell_pixels && cell_height >= least_cell_pixels &&
                cell_height <= most_cell_pixels,
            "the size in pixels gives implausible cells");
  }

  KeyParser parser;
  parser.expect_answers(true);
  std::string read;
  for (std::size_t i = header; i < size; ++i) {
    if (data[i] == 0xFE || data[i] == 0xFF) {
      parser.feed(read);
      read.clear();
      if (data[i] == 0xFF) parser.expire();
    } else {
      read.push_back(static_cast<char>(data[i]));
    }
  }
  parser.feed(read);

  PainterSettings settings;
  settings.cells = asked_forms[data[8] % (sizeof asked_forms / sizeof asked_forms[0])];
  settings.abilities.octants = (data[8] & 0x80) != 0;
  learn_abilities(parser.answers(), terminal, settings.abilities);
  const TerminalAbilities& learned = settings.abilities;
  require(learned.cell_width == 0 || (learned.cell_width >= least_cell_pixels && learned.cell_width <= most_cell_pixels),
          "a learned cell width is out of its range");
  require(learned.cell_height == 0 || (learned.cell_height >= least_cell_pixels && learned.cell_height <= most_cell_pixels),
          "a learned cell height is out of its range");
  require((learned.cell_width == 0) == (learned.cell_height == 0), "a cell was learned in one direction only");
  require(learned.sixel_width >= 0 && learned.sixel_height >= 0, "a sixel limit is negative");

  const Layout graphics = choose_layout(ScreenMode::Graphics, 40, terminal, settings);
  require_inside(graphics, terminal, "the picture");
  require_picture_bounds(graphics, terminal);
  const int text_columns = (data[8] & 0x40) != 0 ? 80 : 40;
  require_inside(choose_layout(ScreenMode::Text, text_columns, terminal, settings), terminal, "the text screen");
  return 0;
}
