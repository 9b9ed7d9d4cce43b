// SPDX-License-Identifier: MIT
#include "platform/terminal/painter.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/kit/code_page.h"
#include "platform/kit/screen_says.h"

namespace kalvorinth {
namespace {

// A terminal that knows synchronised updates shows the frame only when it is complete.
constexpr std::string_view begin_update = "\x1b[?2026h";
constexpr std::string_view end_update = "\x1b[?2026l";
// Where the terminal does not tell its size in pixels, a cell is taken to be twice as
// high as it is wide.
constexpr int assumed_cell_width = 10;
constexpr int assumed_cell_height = 20;

std::u32string decoded(std::string_view utf8) {
  std::u32string text;
  while (!utf8.empty()) {
    const Utf8Step step = next_utf8(utf8);
    if (step.kind == Utf8Step::Kind::Character) text.push_back(step.character);
    utf8.remove_prefix(std::max<std::size_t>(step.length, 1));
  }
  return text;
}

std::string encoded(std::u32string_view text) {
  std::string utf8;
  for (const char32_t c : text) append_utf8(utf8, c);
  return utf8;
}

// What folding does with a word longer than a line.
enum class LongWord : std::uint8_t { Refused, Cut };

// Splits text into lines of at most width characters at its blanks; false when a word is
// longer than a line and such words are refused, else the word is cut.
bool fold(std::u32string_view text, int width, LongWord long_word, std::vector<std::u32string>& lines) {
  const auto limit = static_cast<std::size_t>(std::max(1, width));
  lines.clear();
  std::u32string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(U' ', at);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.size() > limit && long_word == LongWord::Refused) return false;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line.push_back(U' ');
    while (line.size() + word.size() > limit) {
      const std::size_t room = limit - line.size();
      line += word.substr(0, room);
      word.remove_prefix(room);
      lines.push_back(line);
      line.clear();
    }
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return true;
}

// The rows of the text screen as a terminal of columns x rows shows them: each row as it
// stands where it fits; a longer one without as many of its leading blanks as it must,
// and folded at its blanks where even its words are longer. Where the lines are more than
// the rows, blank lines are left out: those above the text first, then one at a time from
// the longest run of them; then the last lines.
std::vector<std::u32string> text_lines(const Screen& screen, int columns, int rows) {
  const auto width = static_cast<std::size_t>(columns);
  std::vector<std::u32string> lines, folded;
  for (int row = 1; row <= Screen::text_rows; ++row) {
    std::u32string line;
    for (int column = 1; column <= screen.text_columns(); ++column) {
      const unsigned char code = screen.text_at(row, column);
      line.push_back((code < 32 || code == 127) ? U' ' : unicode_for_code(code));
    }
    line.erase(line.find_last_not_of(U' ') + 1);
    if (line.size() > width) {
      const std::size_t content = line.size() - line.find_first_not_of(U' ');
      if (content <= width) {
        line.erase(0, line.size() - width);
      } else {
        fold(std::u32string_view(line).substr(line.size() - content), columns, LongWord::Cut, folded);
        lines.insert(lines.end(), folded.begin(), folded.end());
        continue;
      }
    }
    lines.push_back(std::move(line));
  }
  const auto room = static_cast<std::size_t>(rows);
  while (lines.size() > room && !lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (lines.size() > room) {
    // One blank line less in the longest run of them.
    std::size_t longest = 0, at = 0;
    for (std::size_t i = 0, run = 0; i < lines.size(); ++i) {
      run = lines[i].empty() ? run + 1 : 0;
      if (run > longest) longest = run, at = i;
    }
    if (longest == 0) break;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (lines.size() > room) lines.resize(room);
  return lines;
}

// Whether the graphics screen shows nothing but the text printed on it (the menu, the
// results): no words of its own, and no pixel set outside the cells of printed characters.
bool printed_text_alone(const Screen& screen) {
  if (screen.mode() != ScreenMode::Graphics || !screen.words().labels().empty()) return false;
  const int cell_width = Screen::width / screen.text_columns();
  constexpr int cell_height = Screen::height / Screen::text_rows;
  bool printed = false;
  for (int row = 0; row < Screen::text_rows; ++row) {
    for (int column = 0; column < screen.text_columns(); ++column) {
      const unsigned char code = screen.text_at(row + 1, column + 1);
      const bool character = code > 32 && code != 127;
      printed |= character;
      if (character) continue;
      for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
        for (int x = column * cell_width; x < (column + 1) * cell_width; ++x) {
          if (screen.pixel(x, y) != 0) return false;
        }
      }
    }
  }
  return printed;
}

// The words as characters on the rows of the fitted picture: each on the row of its
// middle, from the column where its labels begin (the heading centred on its area), and
// within the columns that lie wholly inside its panel.
void put_words(const std::vector<PlacedWords>& runs, int columns, int rows, std::uint32_t fg, std::uint32_t bg,
               std::vector<Cell>& cells) {
  auto column_of = [&](int x) { return x * columns / Screen::width; };
  for (const PlacedWords& run : runs) {
    std::string text = run.text;
    if (run.cursor) text.insert(*run.cursor, 1, '_');
    const int row = (run.covers.top + run.covers.bottom) / 2 * rows / Screen::height;
    const int first = (run.within.left * columns + Screen::width - 1) / Screen::width;
    const int last = column_of(run.within.right + 1) - 1;
    const int length = static_cast<int>(text.size());
    int start = run.panel ? column_of(run.covers.left) : column_of((run.covers.left + run.covers.right + 1) / 2) - length / 2;
    start = std::max(first, std::min(start, last + 1 - length));
    for (int i = 0; i < length && start + i <= last; ++i) {
      const char32_t glyph = unicode_for_code(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
      cells[static_cast<std::size_t>(row * columns + start + i)] = {glyph, 0, fg, bg};
    }
  }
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
    return centred(Form::Text, size, std::min(text_columns, size.columns), std::min(Screen::text_rows, size.rows));
  }
  const TerminalAbilities& can = settings.abilities;
  if (settings.cells == Form::Automatic) {
    // The first form in auto's order that the terminal is known to show and that fits.
    for (const FormRow* form : automatic_order) {
      if (!known_to_show(*form, can)) continue;
      const std::optional<Layout> layout = layout_of(*form, size, can, UnknownCells::Unsized);
      if (!layout) continue;
      // Real pixels fewer than the screen's lose rows of the glyphs: a form that writes the
      // words as characters follows.
      if (form->drawing == Drawing::Pixels &&
          (layout->pixels.width < Screen::width || layout->pixels.height < Screen::height))
        continue;
      return *layout;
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
  fitted_.forget();
  note_shown_ = false;
}

void TerminalPainter::set_note(std::string_view note) {
  if (note == note_) return;
  note_ = note;
  // Drawn again whole, so that no older note stays.
  shown_ = false;
}

void TerminalPainter::paint(const Screen& screen, std::string& out) {
  std::string body;
  Layout layout = choose_layout(screen.mode(), screen.text_columns(), size_, settings_);
  // The scaled picture cannot show printed characters either: a screen of them alone is
  // shown as its text.
  const bool printed_text = form_row(layout.form).drawing == Drawing::Fitted && printed_text_alone(screen);
  if (printed_text) layout = choose_layout(ScreenMode::Text, screen.text_columns(), size_, settings_);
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
    case Drawing::Text: {
      // Text in the text mode's grey on black, printed text in the picture's colours; with
      // no colour asked for, in the terminal's own.
      const bool coloured = settings_.colours.scheme == ColourScheme::Colours;
      const std::uint32_t fg = !coloured    ? default_colour
                               : printed_text ? colours[Screen::foreground]
                                              : terminal_colour(text_foreground, settings_.colours.depth);
      const std::uint32_t bg = !coloured    ? default_colour
                               : printed_text ? colours[0]
                                              : terminal_colour(text_background, settings_.colours.depth);
      paint_text(screen, fg, bg, body);
      break;
    }
    case Drawing::Pixels:
      pixels_.paint(screen, rgb, body);
      writer_.forget_cursor();
      break;
    case Drawing::Cells:
      picture_cells(screen, layout.form, colours, cells_);
      writer_.update(cells_, body);
      break;
    case Drawing::Fitted: paint_fitted(screen, colours, body); break;
    case Drawing::Choice: break;
  }
  if (!note_shown_) paint_note(body);
  if (body.empty()) return;
  out += begin_update;
  out += body;
  out += end_update;
}

void TerminalPainter::paint_text(const Screen& screen, std::uint32_t fg, std::uint32_t bg, std::string& body) {
  const int columns = layout_.columns;
  const int rows = layout_.rows;
  const std::vector<std::u32string> lines = text_lines(screen, columns, rows);
  cells_.assign(static_cast<std::size_t>(columns * rows), Cell{U' ', 0, fg, bg});
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t column = 0; column < lines[row].size(); ++column)
      cells_[row * static_cast<std::size_t>(columns) + column].glyph = lines[row][column];
  }
  writer_.update(cells_, body);
}

void TerminalPainter::paint_fitted(const Screen& screen, const std::array<std::uint32_t, 4>& colours,
                                   std::string& body) {
  // The words are written as characters over a picture that leaves them out.
  const std::vector<PlacedWords> words = placed_words(screen);
  picture_.assign(screen.pixels().begin(), screen.pixels().end());
  for (const PlacedWords& run : words) {
    for (int y = run.covers.top; y <= run.covers.bottom; ++y) {
      const auto row = picture_.begin() + y * Screen::width;
      std::fill(row + run.covers.left, row + run.covers.right + 1, std::uint8_t{0});
    }
  }
  fitted_.paint(ScreenPixels(picture_.data(), picture_.size()), colours, layout_.columns, layout_.rows, cells_);
  put_words(words, layout_.columns, layout_.rows, colours[Screen::foreground], colours[0], cells_);
  writer_.update(cells_, body);
}

void TerminalPainter::paint_note(std::string& body) {
  note_shown_ = true;
  if (note_.empty() || layout_.form == Form::Message) return;
  // The rows to spare under the picture, else over it; a note longer than a row (a
  // question's description) is folded at its blanks over as many of them as it needs and
  // has, and cut where they run out.
  const int below = size_.rows - (layout_.origin.y + layout_.rows);
  const int above = layout_.origin.y;
  const int spare = below > 0 ? below : above;
  if (spare <= 0 || size_.columns <= 0) return;
  std::vector<std::u32string> lines;
  std::u32string rest = decoded(note_);
  const auto width = static_cast<std::size_t>(size_.columns);
  while (!rest.empty() && static_cast<int>(lines.size()) < spare) {
    std::size_t cut = rest.size();
    if (cut > width) {
      cut = rest.rfind(U' ', width);
      if (cut == std::u32string::npos || cut == 0 || static_cast<int>(lines.size()) + 1 == spare) cut = width;
    }
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest.front() == U' ') rest.erase(0, 1);
  }
  int row = below > 0 ? layout_.origin.y + layout_.rows : above - static_cast<int>(lines.size());
  for (const std::u32string& line : lines) {
    writer_.write_text(row++, (size_.columns - static_cast<int>(line.size())) / 2, encoded(line), body);
  }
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
  std::vector<std::u32string> lines;
  for (const std::string& text : texts) {
    const std::u32string characters = decoded(text);
    const auto fits_rows = [&] { return static_cast<int>(lines.size()) <= size_.rows; };
    if (fold(characters, std::max(1, size_.columns - 2), LongWord::Refused, lines) && fits_rows()) break;
    if (fold(characters, size_.columns, LongWord::Refused, lines) && fits_rows()) break;
    lines.clear();
  }
  const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = std::max(0, (size_.columns - static_cast<int>(lines[i].size())) / 2);
    writer_.write_text(top + static_cast<int>(i), column, encoded(lines[i]), body);
  }
}

}  // namespace kalvorinth
