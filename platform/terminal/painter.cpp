// SPDX-License-Identifier: MIT
#include "platform/terminal/painter.h"

#include <algorithm>
#include <string_view>

#include "platform/kit/code_page.h"

namespace kalvorinth {
namespace {

// A terminal that knows synchronised updates shows the frame only when it is complete.
constexpr std::string_view begin_update = "\x1b[?2026h";
constexpr std::string_view end_update = "\x1b[?2026l";
// Where the terminal does not tell its size in pixels, a cell is taken to be twice as
// high as it is wide.
constexpr int assumed_cell_width = 10;
constexpr int assumed_cell_height = 20;

// Splits text into lines of at most width cells at its blanks; false when a word is
// longer than a line.
bool wrap(std::string_view text, int width, std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  int line_cells = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    int cells = 0;
    for (char c : word) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (cells > width) return false;
    if (line_cells > 0 && line_cells + 1 + cells > width) {
      lines.push_back(line);
      line.clear();
      line_cells = 0;
    }
    if (line_cells > 0) line.push_back(' '), ++line_cells;
    line += word;
    line_cells += cells;
  }
  if (!line.empty()) lines.push_back(line);
  return true;
}

int cells_of(const std::string& text) {
  int cells = 0;
  for (char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return cells;
}

bool fits(TerminalSize size, int columns, int rows) { return size.columns >= columns && size.rows >= rows; }

Layout centred(Form form, TerminalSize size, int columns, int rows) {
  return {form, TerminalPainter::origin(size, columns, rows), columns, rows, {}};
}

Layout message_needing(int columns, int rows) { return {Form::Message, {0, 0}, columns, rows, {}}; }

// The size of a cell in pixels: from the terminal's size in pixels, from its answers, or
// (where `assume`) the usual proportion; 0 when unknown.
void cell_pixels(TerminalSize size, const TerminalAbilities& abilities, bool assume, int& width, int& height) {
  width = height = 0;
  if (size.pixel_width > 0 && size.pixel_height > 0) {
    width = size.pixel_width / size.columns;
    height = size.pixel_height / size.rows;
  } else if (abilities.cell_width > 0 && abilities.cell_height > 0) {
    width = abilities.cell_width;
    height = abilities.cell_height;
  }
  if ((width <= 0 || height <= 0) && assume) {
    width = assumed_cell_width;
    height = assumed_cell_height;
  }
}

// The picture in real pixels: the largest 4:3 frame in the terminal less its last row (a
// sixel image that reached it could scroll the screen), centred on whole cells.
Layout pixel_layout(Form form, TerminalSize size, const TerminalAbilities& abilities, bool assume) {
  int cell_width = 0, cell_height = 0;
  cell_pixels(size, abilities, assume, cell_width, cell_height);
  if (cell_width <= 0 || cell_height <= 0) return {};
  int room_width = size.columns * cell_width;
  int room_height = (size.rows - 1) * cell_height;
  if (form == Form::Sixel && abilities.sixel_width > 0) room_width = std::min(room_width, abilities.sixel_width);
  if (form == Form::Sixel && abilities.sixel_height > 0) room_height = std::min(room_height, abilities.sixel_height);
  const int width = std::min(room_width, room_height * 4 / 3);
  const int height = std::min(room_height, width * 3 / 4);
  if (width < Screen::width / 4 || height < Screen::height / 4) return {};
  const int columns = (width + cell_width - 1) / cell_width;
  const int rows = (height + cell_height - 1) / cell_height;
  Layout layout = centred(form, {size.columns, size.rows - 1, 0, 0}, columns, rows);
  layout.pixels = {layout.origin.x, layout.origin.y, width, height, cell_width, cell_height};
  return layout;
}

// The fitted picture: the largest 4:3 frame of whole cells.
Layout fit_layout(TerminalSize size, const TerminalAbilities& abilities) {
  int cell_width = 0, cell_height = 0;
  cell_pixels(size, abilities, true, cell_width, cell_height);
  const int columns = std::min(size.columns, size.rows * cell_height * 4 / (3 * cell_width));
  const int rows = std::min(size.rows, (columns * cell_width * 3 + 2 * cell_height) / (4 * cell_height));
  return centred(Form::Fit, size, columns, rows);
}

Layout cell_layout(Form form, CellShape shape, TerminalSize size) {
  const ShapeGeometry g = shape_geometry(shape);
  return fits(size, g.columns, g.rows) ? centred(form, size, g.columns, g.rows) : message_needing(g.columns, g.rows);
}

}  // namespace

const char* form_name(Form form) {
  switch (form) {
    case Form::Message: return "message";
    case Form::Text: return "text";
    case Form::Sixel: return "sixel";
    case Form::Kitty: return "kitty";
    case Form::Half: return "half";
    case Form::Sextant: return "sextant";
    case Form::Octant: return "octant";
    case Form::Braille: return "braille";
    case Form::Fit: return "fit";
  }
  return "?";
}

Layout choose_layout(ScreenMode mode, int text_columns, TerminalSize size, const PainterSettings& settings) {
  if (!fits(size, least_columns, least_rows)) return message_needing(least_columns, least_rows);
  if (mode == ScreenMode::Text) {
    return centred(Form::Text, size, text_columns, std::min(Screen::text_rows, size.rows));
  }
  const TerminalAbilities& can = settings.abilities;
  switch (settings.cells) {
    case TerminalCells::Automatic: {
      const Form pixels = can.kitty ? Form::Kitty : can.sixel ? Form::Sixel : Form::Message;
      if (pixels != Form::Message) {
        const Layout layout = pixel_layout(pixels, size, can, false);
        if (layout.form == pixels) return layout;
      }
      if (fits(size, Screen::width, Screen::height / 2)) return cell_layout(Form::Half, CellShape::Half, size);
      if (fits(size, shape_geometry(CellShape::Sextant).columns, shape_geometry(CellShape::Sextant).rows))
        return cell_layout(Form::Sextant, CellShape::Sextant, size);
      if (fits(size, shape_geometry(CellShape::Braille).columns, shape_geometry(CellShape::Braille).rows))
        return can.octants ? cell_layout(Form::Octant, CellShape::Octant, size)
                           : cell_layout(Form::Braille, CellShape::Braille, size);
      return fit_layout(size, can);
    }
    case TerminalCells::Pixels:
    case TerminalCells::Sixel:
    case TerminalCells::Kitty: {
      const Form form = settings.cells == TerminalCells::Kitty   ? Form::Kitty
                        : settings.cells == TerminalCells::Sixel ? Form::Sixel
                        : can.kitty                              ? Form::Kitty
                                                                 : Form::Sixel;
      const Layout layout = pixel_layout(form, size, can, true);
      return layout.form == form ? layout : message_needing(least_columns, least_rows);
    }
    case TerminalCells::Half: return cell_layout(Form::Half, CellShape::Half, size);
    case TerminalCells::Sextant: return cell_layout(Form::Sextant, CellShape::Sextant, size);
    case TerminalCells::Octant: return cell_layout(Form::Octant, CellShape::Octant, size);
    case TerminalCells::Braille: return cell_layout(Form::Braille, CellShape::Braille, size);
    case TerminalCells::Fit: return fit_layout(size, can);
  }
  return message_needing(least_columns, least_rows);
}

TerminalPainter::TerminalPainter(const PainterSettings& settings) : settings_(settings) {}

Point TerminalPainter::origin(TerminalSize size, int columns, int rows) {
  return {std::max(0, (size.columns - columns) / 2), std::max(0, (size.rows - rows) / 2)};
}

Rgb TerminalPainter::pixel_colour(const Screen& screen, int colour_number) const {
  if (settings_.colours.scheme == ColourScheme::FourShades) {
    const auto level = static_cast<std::uint8_t>(0x55 * std::clamp(colour_number, 0, 3));
    return {level, level, level};
  }
  return colour_rgb(screen, colour_number);
}

void TerminalPainter::reset(TerminalSize size) {
  size_ = size;
  shown_ = false;
  writer_.reset(size);
}

void TerminalPainter::release(std::string& out) {
  if (kitty_images_) PixelPicture::remove_kitty_images(out);
  kitty_images_ = false;
}

void TerminalPainter::start_over(const Layout& layout, std::string& body) {
  release(body);
  writer_.clear(body);
  layout_ = layout;
  shown_ = true;
  if (layout.form == Form::Sixel || layout.form == Form::Kitty) {
    pixels_ = PixelPicture(layout.form == Form::Kitty ? PixelProtocol::Kitty : PixelProtocol::Sixel);
    pixels_.place(layout.pixels);
    kitty_images_ = layout.form == Form::Kitty;
  } else if (layout.form != Form::Message) {
    writer_.set_area(layout.origin, layout.columns, layout.rows);
  }
}

void TerminalPainter::paint(const Screen& screen, std::string& out) {
  std::string body;
  const Layout layout = choose_layout(screen.mode(), screen.text_columns(), size_, settings_);
  const bool fresh = !shown_ || !(layout == layout_);
  if (fresh) start_over(layout, body);
  std::array<Rgb, 4> rgb{};
  std::array<std::uint32_t, 4> colours{};
  for (std::size_t n = 0; n < 4; ++n) {
    rgb[n] = pixel_colour(screen, static_cast<int>(n));
    colours[n] = terminal_colour(rgb[n], settings_.colours.depth);
  }
  switch (layout.form) {
    case Form::Message:
      if (fresh) paint_message(body);
      break;
    case Form::Text: paint_text(screen, body); break;
    case Form::Sixel:
    case Form::Kitty:
      pixels_.paint(screen, rgb, body);
      writer_.forget_cursor();
      break;
    case Form::Half:
    case Form::Sextant:
    case Form::Octant:
    case Form::Braille: {
      const CellShape shape = layout.form == Form::Half      ? CellShape::Half
                              : layout.form == Form::Sextant ? CellShape::Sextant
                              : layout.form == Form::Octant  ? CellShape::Octant
                                                             : CellShape::Braille;
      picture_cells(screen, shape, colours, cells_);
      writer_.update(cells_, body);
      break;
    }
    case Form::Fit:
      fitted_.paint(screen, rgb, settings_.colours.depth, layout.columns, layout.rows, cells_);
      writer_.update(cells_, body);
      break;
  }
  if (body.empty()) return;
  out += begin_update;
  out += body;
  out += end_update;
}

void TerminalPainter::paint_text(const Screen& screen, std::string& body) {
  const int columns = layout_.columns;
  const int rows = layout_.rows;
  // A terminal of fewer rows than the text screen shows the rows that hold text.
  int first = 0;
  if (rows < Screen::text_rows) {
    int used = 0;
    while (used < Screen::text_rows && screen.text_row(used + 1).empty()) ++used;
    first = std::clamp(used, 0, Screen::text_rows - rows);
  }
  const bool coloured = settings_.colours.scheme == ColourScheme::Colours;
  const std::uint32_t fg = coloured ? terminal_colour(text_foreground, settings_.colours.depth) : default_colour;
  const std::uint32_t bg = coloured ? terminal_colour(text_background, settings_.colours.depth) : default_colour;
  cells_.resize(static_cast<std::size_t>(columns * rows));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const unsigned char code = screen.text_at(first + row + 1, column + 1);
      const char32_t glyph = (code < 32 || code == 127) ? U' ' : unicode_for_code(code);
      cells_[static_cast<std::size_t>(row * columns + column)] = {glyph, 0, fg, bg};
    }
  }
  writer_.update(cells_, body);
}

void TerminalPainter::paint_message(std::string& body) {
  const std::string need = std::to_string(layout_.columns) + " \xC3\x97 " + std::to_string(layout_.rows);
  const std::string have = std::to_string(size_.columns) + " \xC3\x97 " + std::to_string(size_.rows);
  // The longest of these that fits the terminal.
  const std::string texts[] = {
      "Kalvorinth needs a terminal of at least " + need + " characters; this one is " + have +
          ". Make the window larger or the font smaller (in many terminals Ctrl and minus): the picture comes "
          "back as soon as it fits. Keys typed until then are ignored. Ctrl-C quits.",
      "Kalvorinth needs " + need + " characters, this terminal has " + have +
          ". The picture comes back when the terminal grows. Ctrl-C quits.",
      "Needs " + need + ". Ctrl-C quits.",
      "Too small. Ctrl-C quits.",
      "Ctrl-C quits.",
  };
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    if (wrap(text, std::max(1, size_.columns - 2), lines) && static_cast<int>(lines.size()) <= size_.rows) break;
    if (wrap(text, size_.columns, lines) && static_cast<int>(lines.size()) <= size_.rows) break;
    lines.clear();
  }
  const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    writer_.write_text(top + static_cast<int>(i), std::max(0, (size_.columns - cells_of(lines[i])) / 2), lines[i], body);
  }
}

}  // namespace kalvorinth
