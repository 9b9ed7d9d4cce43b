// SPDX-License-Identifier: MIT
#pragma once
// The terminal's forms of the picture, in one table: how the form draws, the block of
// pixels a cell shows and its characters, and where --cells auto tries it. A new form is a
// row here and its name in form_names.h (the name --cells takes, which the flag parser
// reads without this table): the painter and the choice of form read the table.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kit/form_names.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// How a form draws.
enum class Drawing : std::uint8_t {
  Choice,   // it draws nothing itself: it chooses one of the forms that draw
  Pixels,   // real pixels, in images the terminal shows
  Cells,    // a character a cell, for an exact block of pixels
  Fitted,   // a picture scaled into the cells there are
  Message,  // what the terminal needs, in place of the picture
  Text,     // the text mode as text
};

enum class PixelProtocol : std::uint8_t { Sixel, Kitty };

// What the terminal said it can do (or what is known of it).
struct TerminalAbilities {
  bool sixel = false;
  bool kitty = false;
  bool octants = false;  // its font, or the terminal itself, draws the octants
  int cell_width = 0;    // pixels of a cell, where the terminal's size in pixels is unknown
  int cell_height = 0;
  int sixel_width = 0;  // the largest sixel image, 0 when not known
  int sixel_height = 0;
};

constexpr char32_t full_block = 0x2588;

// The character of a block of pixels: bit (row * width + column) of the pattern set
// where the pixel has the foreground colour. Half blocks have one column, sextants and
// octants and braille two. A pattern of none is a blank, of all a full block.
constexpr char32_t half_glyph(unsigned pattern) {
  constexpr char32_t glyphs[4] = {' ', 0x2580, 0x2584, full_block};
  return glyphs[pattern & 3];
}

// Quadrants: bit 0 the upper left, 1 the upper right, 2 the lower left, 3 the lower right;
// all of them are older block characters, in nearly every font.
constexpr char32_t quadrant_glyph(unsigned pattern) {
  constexpr char32_t glyphs[16] = {' ',    0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
                                   0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, full_block};
  return glyphs[pattern & 15];
}

constexpr char32_t sextant_glyph(unsigned pattern) {
  pattern &= 0x3F;
  // The two half blocks are older characters, left out of the sextant range.
  if (pattern == 0) return ' ';
  if (pattern == 0x3F) return full_block;
  if (pattern == 0x15) return 0x258C;
  if (pattern == 0x2A) return 0x2590;
  return 0x1FB00 + pattern - 1 - (pattern > 0x15 ? 1 : 0) - (pattern > 0x2A ? 1 : 0);
}

namespace forms_detail {

// The octant patterns that older block characters already draw (bit k is octant k + 1,
// the octants counted along the rows): these have no character in the octant range.
struct Drawn {
  unsigned pattern;
  char32_t glyph;
};
inline constexpr Drawn drawn_octants[] = {
    {0x00, ' '},     {0x01, 0x1CEA8}, {0x02, 0x1CEAB}, {0x03, 0x1FB82}, {0x05, 0x2598},  {0x0A, 0x259D},
    {0x0F, 0x2580},  {0x14, 0x1FBE6}, {0x28, 0x1FBE7}, {0x3F, 0x1FB85}, {0x40, 0x1CEA3}, {0x50, 0x2596},
    {0x55, 0x258C},  {0x5A, 0x259E},  {0x5F, 0x259B},  {0x80, 0x1CEA0}, {0xA0, 0x2597},  {0xA5, 0x259A},
    {0xAA, 0x2590},  {0xAF, 0x259C},  {0xC0, 0x2582},  {0xF0, 0x2584},  {0xF5, 0x2599},  {0xFA, 0x259F},
    {0xFC, 0x2586},  {0xFF, full_block},
};

inline constexpr std::array<char32_t, 256> octant_table = [] {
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

}  // namespace forms_detail

constexpr char32_t octant_glyph(unsigned pattern) { return forms_detail::octant_table[pattern & 0xFF]; }

constexpr char32_t braille_glyph(unsigned pattern) {
  // Braille numbers its dots down the left column (1, 2, 3), then the right (4, 5, 6),
  // then the bottom row (7, 8).
  constexpr unsigned dot_bit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned dots = 0;
  for (int i = 0; i < 8; ++i) {
    if (pattern & (1u << i)) dots |= dot_bit[i];
  }
  return 0x2800 + dots;
}

// Whether a cell may be written the other way round, its colours swapped.
enum class Inverse : std::uint8_t { Kept, None };

struct FormRow {
  Form form;
  Drawing drawing;
  // Its place in --cells auto's order, 1 first; 0: auto never takes it.
  int automatic = 0;
  // What the terminal must be known to do before auto takes it; nullptr: nothing.
  bool TerminalAbilities::*needs = nullptr;
  PixelProtocol protocol = PixelProtocol::Sixel;  // Pixels
  int cell_width = 0;                             // Cells: the block of pixels a cell shows
  int cell_height = 0;
  char32_t (*glyph)(unsigned pattern) = nullptr;  // Cells: the character of a pattern
  Inverse inverse = Inverse::Kept;                // Cells
};

// The rows in the order of Form, which --cells lists; the painter's own forms last.
inline constexpr FormRow form_table[] = {
    {.form = Form::Automatic, .drawing = Drawing::Choice},
    {.form = Form::Pixels, .drawing = Drawing::Choice},
    {.form = Form::Sixel, .drawing = Drawing::Pixels, .automatic = 2,
     .needs = &TerminalAbilities::sixel, .protocol = PixelProtocol::Sixel},
    {.form = Form::Kitty, .drawing = Drawing::Pixels, .automatic = 1,
     .needs = &TerminalAbilities::kitty, .protocol = PixelProtocol::Kitty},
    {.form = Form::Half, .drawing = Drawing::Cells, .automatic = 3, .cell_width = 1,
     .cell_height = 2, .glyph = half_glyph},
    {.form = Form::Sextant, .drawing = Drawing::Cells, .automatic = 4, .cell_width = 2,
     .cell_height = 3, .glyph = sextant_glyph},
    {.form = Form::Octant, .drawing = Drawing::Cells, .automatic = 5,
     .needs = &TerminalAbilities::octants, .cell_width = 2, .cell_height = 4, .glyph = octant_glyph},
    // Braille's dots are the lines: the other way round its cells would show a grid of
    // holes, so it has no inverse.
    {.form = Form::Braille, .drawing = Drawing::Cells, .automatic = 6, .cell_width = 2,
     .cell_height = 4, .glyph = braille_glyph, .inverse = Inverse::None},
    {.form = Form::Fit, .drawing = Drawing::Fitted, .automatic = 7},
    {.form = Form::Message, .drawing = Drawing::Message},
    {.form = Form::Text, .drawing = Drawing::Text},
};

static_assert([] {
  for (std::size_t i = 0; i < std::size(form_table); ++i) {
    if (form_table[i].form != static_cast<Form>(i)) return false;
  }
  return std::size(form_table) == std::size(form_names);
}(), "a row for every form, in the order of Form");

constexpr const FormRow& form_row(Form form) { return form_table[static_cast<std::size_t>(form)]; }

// The cells the whole screen takes in a form of cells (the last row may reach below the
// screen).
constexpr int picture_columns(const FormRow& row) { return Screen::width / row.cell_width; }
constexpr int picture_rows(const FormRow& row) { return (Screen::height + row.cell_height - 1) / row.cell_height; }

// How many rows of the table the predicate holds for.
template <typename Predicate>
constexpr std::size_t rows_where(Predicate predicate) {
  std::size_t count = 0;
  for (const FormRow& row : form_table) count += predicate(row) ? 1 : 0;
  return count;
}

// The forms --cells names are the painter's too (form_names.h).
static_assert([] {
  for (const FormRow& row : form_table) {
    const bool painters_own = row.drawing == Drawing::Message || row.drawing == Drawing::Text;
    if (painters_own != (static_cast<std::size_t>(row.form) >= offered_count)) return false;
  }
  return true;
}(), "the forms --cells offers are all but the painter's own");

// The forms --cells auto tries, in its order: their places are 1 to their number, each once.
inline constexpr std::size_t automatic_count = rows_where([](const FormRow& row) { return row.automatic > 0; });
static_assert([] {
  for (int place = 1; place <= static_cast<int>(automatic_count); ++place) {
    if (rows_where([&](const FormRow& row) { return row.automatic == place; }) != 1) return false;
  }
  return true;
}(), "the places in auto's order are 1 to the number of forms it takes, each once");
inline constexpr std::array<const FormRow*, automatic_count> automatic_order = [] {
  std::array<const FormRow*, automatic_count> order{};
  for (const FormRow& row : form_table) {
    if (row.automatic > 0) order[static_cast<std::size_t>(row.automatic - 1)] = &row;
  }
  return order;
}();

// Whether the terminal is asked what it can do: only where the answers can change the form.
constexpr bool asks_terminal(Form form) {
  const Drawing drawing = form_row(form).drawing;
  return drawing == Drawing::Choice || drawing == Drawing::Pixels;
}

}  // namespace kalvorinth
