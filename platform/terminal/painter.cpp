// SPDX-License-Identifier: MIT
#include "platform/terminal/painter.h"

#include <algorithm>
#include <optional>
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

// Where the terminal does not say how large its cells are: no size, or the usual one.
enum class UnknownCells : std::uint8_t { Unsized, Usual };

// The size of a cell in pixels: from the terminal's size in pixels, from its answers, or
// the usual proportion; 0 when unknown.
void cell_pixels(TerminalSize size, const TerminalAbilities& abilities, UnknownCells unknown, int& width,
                 int& height) {
  width = height = 0;
  if (size.pixel_width > 0 && size.pixel_height > 0) {
    width = size.pixel_width / size.columns;
    height = size.pixel_height / size.rows;
  } else if (abilities.cell_width > 0 && abilities.cell_height > 0) {
    width = abilities.cell_width;
    height = abilities.cell_height;
  }
  if ((width <= 0 || height <= 0) && unknown == UnknownCells::Usual) {
    width = assumed_cell_width;
    height = assumed_cell_height;
  }
}

// The picture in real pixels: the largest 4:3 frame in the terminal less its last row (a
// sixel image that reached it could scroll the screen), centred on whole cells; nothing
// where the size of a cell is unknown or the frame would be too small.
std::optional<Layout> pixel_layout(const FormRow& form, TerminalSize size, const TerminalAbilities& abilities,
                                   UnknownCells unknown) {
  int cell_width = 0, cell_height = 0;
  cell_pixels(size, abilities, unknown, cell_width, cell_height);
  if (cell_width <= 0 || cell_height <= 0) return std::nullopt;
  const auto within = [](std::int64_t room, int largest) { return static_cast<int>(std::min<std::int64_t>(room, largest)); };
  int room_width = within(std::int64_t{size.columns} * cell_width, largest_picture_width);
  int room_height = within(std::int64_t{size.rows - 1} * cell_height, largest_picture_height);
  if (form.protocol == PixelProtocol::Sixel && abilities.sixel_width > 0)
    room_width = std::min(room_width, abilities.sixel_width);
  if (form.protocol == PixelProtocol::Sixel && abilities.sixel_height > 0)
    room_height = std::min(room_height, abilities.sixel_height);
  const int width = std::min(room_width, room_height * 4 / 3);
  const int height = std::min(room_height, width * 3 / 4);
  if (width < Screen::width / 4 || height < Screen::height / 4) return std::nullopt;
  const int columns = (width + cell_width - 1) / cell_width;
  const int rows = (height + cell_height - 1) / cell_height;
  Layout layout = centred(form.form, {size.columns, size.rows - 1, 0, 0}, columns, rows);
  layout.pixels = {layout.origin.x, layout.origin.y, width, height, cell_width, cell_height};
  return layout;
}

// The fitted picture: the largest 4:3 frame of whole cells.
Layout fit_layout(const FormRow& form, TerminalSize size, const TerminalAbilities& abilities) {
  int cell_width = 0, cell_height = 0;
  cell_pixels(size, abilities, UnknownCells::Usual, cell_width, cell_height);
  const int room_columns = std::min(size.columns, largest_fit_columns);
  const int room_rows = std::min(size.rows, largest_fit_rows);
  // At least one cell each way, however odd the cells' shape.
  const int columns = std::clamp(room_rows * cell_height * 4 / (3 * cell_width), 1, room_columns);
  const int rows = std::clamp((columns * cell_width * 3 + 2 * cell_height) / (4 * cell_height), 1, room_rows);
  return centred(form.form, size, columns, rows);
}

// A form's layout in a terminal of this size (of at least least_columns x least_rows);
// nothing where it does not fit.
std::optional<Layout> layout_of(const FormRow& form, TerminalSize size, const TerminalAbilities& abilities,
                                UnknownCells unknown) {
  switch (form.drawing) {
    case Drawing::Pixels: return pixel_layout(form, size, abilities, unknown);
    case Drawing::Cells: {
      const int columns = picture_columns(form), rows = picture_rows(form);
      if (!fits(size, columns, rows)) return std::nullopt;
      return centred(form.form, size, columns, rows);
    }
    case Drawing::Fitted: return fit_layout(form, size, abilities);
    case Drawing::Choice:
    case Drawing::Message:
    case Drawing::Text: break;
  }
  return std::nullopt;
}

bool known_to_show(const FormRow& form, const TerminalAbilities& abilities) {
  return form.needs == nullptr || abilities.*(form.needs);
}

// --cells pixels: the first form of pixels in auto's order that the terminal says it
// shows, else the last of them (sixel, which many terminals show without saying so).
const FormRow& chosen_pixels(const TerminalAbilities& abilities) {
  const FormRow* chosen = nullptr;
  for (const FormRow* form : automatic_order) {
    if (form->drawing != Drawing::Pixels) continue;
    if (known_to_show(*form, abilities)) return *form;
    chosen = form;
  }
  return *chosen;
}

}  // namespace

Layout choose_layout(ScreenMode mode, int text_columns, TerminalSize size, const PainterSettings& settings) {
  if (!fits(size, least_columns, least_rows)) return message_needing(least_columns, least_rows);
  if (mode == ScreenMode::Text) {
    return centred(Form::Text, size, text_columns, std::min(Screen::text_rows, size.rows));
  }
  const TerminalAbilities& can = settings.abilities;
  if (settings.cells == Form::Automatic) {
    // The first form in auto's order that the terminal is known to show and that fits.
    for (const FormRow* form : automatic_order) {
      if (!known_to_show(*form, can)) continue;
      if (const std::optional<Layout> layout = layout_of(*form, size, can, UnknownCells::Unsized)) return *layout;
    }
    return message_needing(least_columns, least_rows);
  }
  // A form asked for by name, where it fits; the message says what it needs.
  const FormRow& form = settings.cells == Form::Pixels ? chosen_pixels(can) : form_row(settings.cells);
  if (const std::optional<Layout> layout = layout_of(form, size, can, UnknownCells::Usual)) return *layout;
  if (form.drawing == Drawing::Cells) return message_needing(picture_columns(form), picture_rows(form));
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
  const FormRow& form = form_row(layout.form);
  if (form.drawing == Drawing::Pixels) {
    pixels_ = PixelPicture(form.protocol);
    pixels_.place(layout.pixels);
    kitty_images_ = form.protocol == PixelProtocol::Kitty;
  } else if (form.drawing != Drawing::Message) {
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
  switch (form_row(layout.form).drawing) {
    case Drawing::Message:
      if (fresh) paint_message(body);
      break;
    case Drawing::Text: paint_text(screen, body); break;
    case Drawing::Pixels:
      pixels_.paint(screen, rgb, body);
      writer_.forget_cursor();
      break;
    case Drawing::Cells:
      picture_cells(screen, layout.form, colours, cells_);
      writer_.update(cells_, body);
      break;
    case Drawing::Fitted:
      fitted_.paint(screen, rgb, settings_.colours.depth, layout.columns, layout.rows, cells_);
      writer_.update(cells_, body);
      break;
    case Drawing::Choice: break;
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
