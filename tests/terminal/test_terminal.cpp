// SPDX-License-Identifier: MIT
// The terminal back-end's parts that need no terminal: the key parser, the painter, and
// whether a terminal can draw at all.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/screen_dump.h"
#include "platform/kit/key_table.h"
#include "platform/kit/png.h"
#include "platform/kit/printable.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/cell_forms.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/pixels.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"
#include "quiz/map_screen.h"
#include "tests/support/screens.h"
#include "tests/terminal/terminal_model.h"

namespace kalvorinth {
namespace {

// The key texts of the replay script's key names ("UP", "F1", "CODE:130", "a").
std::vector<KeyText> texts_of(const std::vector<std::string>& names) {
  std::vector<KeyText> texts;
  for (const std::string& name : names) {
    Key key;
    EXPECT_TRUE(key_for_name(name, key)) << name;
    texts.push_back(key_text(key));
  }
  return texts;
}

std::vector<KeyText> parsed(const std::vector<std::string>& reads, bool expire) {
  KeyParser parser;
  for (const std::string& bytes : reads) parser.feed(bytes);
  // Every wait runs out (a piece that may be an answer's waits twice).
  while (expire && parser.pending()) parser.expire();
  std::vector<KeyText> texts;
  for (Key key : parser.keys()) texts.push_back(key_text(key));
  EXPECT_FALSE(parser.pending());
  return texts;
}

// The keys a parser took from these reads, and what it was answered.
struct Heard {
  std::vector<KeyText> keys;
  TerminalAnswers answers;
};
Heard heard(const std::vector<std::string>& reads) {
  KeyParser parser;
  for (const std::string& bytes : reads) parser.feed(bytes);
  Heard result{{}, parser.answers()};
  for (Key key : parser.keys()) result.keys.push_back(key_text(key));
  EXPECT_FALSE(parser.pending());
  return result;
}

TEST(KeyParser, EscapeSequencesOfEveryKey) {
  struct Case {
    std::string bytes;
    std::string name;
  };
  // With Shift, Ctrl or Alt: tests/kit/test_back_end_keys.cpp.
  const std::vector<Case> cases = {
      {"\x1b[A", "UP"},      {"\x1bOA", "UP"},        {"\x1b[B", "DOWN"},      {"\x1bOB", "DOWN"},
      {"\x1b[C", "RIGHT"},   {"\x1bOC", "RIGHT"},     {"\x1b[D", "LEFT"},      {"\x1bOD", "LEFT"},
      {"\x1b[H", "HOME"},    {"\x1bOH", "HOME"},      {"\x1b[1~", "HOME"},     {"\x1b[7~", "HOME"},
      {"\x1b[F", "END"},     {"\x1bOF", "END"},       {"\x1b[4~", "END"},      {"\x1b[8~", "END"},
      {"\x1b[5~", "PGUP"},   {"\x1b[6~", "PGDN"},     {"\x1b[2~", "INS"},      {"\x1b[3~", "DEL"},
      {"\x1bOP", "F1"},      {"\x1b[11~", "F1"},      {"\x1b[[A", "F1"},       {"\x1bOQ", "F2"},
      {"\x1b[12~", "F2"},    {"\x1bOR", "F3"},        {"\x1b[13~", "F3"},      {"\x1bOS", "F4"},
      {"\x1b[14~", "F4"},
      {"\x1b[15~", "F5"},    {"\x1b[[E", "F5"},       {"\x1b[17~", "F6"},      {"\x1b[18~", "F7"},
      {"\x1b[19~", "F8"},    {"\x1b[20~", "F9"},      {"\x1b[21~", "F10"},     {"\x1b[23~", "F11"},
      {"\x1b[24~", "F12"},   {"\r", "ENTER"},         {"\x1bOM", "ENTER"},     {"\x7f", "BACKSPACE"},
      {"\b", "BACKSPACE"},   {"\t", "TAB"},           {" ", "SPACE"},          {"a", "a"},
      {"Z", "Z"},            {"\xc3\xa9", "CODE:130"}, {"\xc3\x9c", "CODE:154"}, {"\xc3\xbf", "CODE:152"},
      {"\xc2\xa3", "CODE:156"}, {"\xe2\x96\x91", "CODE:176"}, {"\x1b", "ESC"}, {"\x1b" "a", "SCAN:30"},
      {"\x1bO", "SCAN:24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed({c.bytes}, true), texts_of({c.name})) << c.name;
    // Sequences complete in themselves need no waiting.
    if (c.name != "ESC" && c.bytes != "\x1bO") {
      EXPECT_EQ(parsed({c.bytes}, false), texts_of({c.name})) << c.name;
    }
  }
}

TEST(KeyParser, ReadsSplitAndJoined) {
  // Several keys in one read, as tmux's send-keys delivers them.
  EXPECT_EQ(parsed({"a\x1b[D\r"}, false), texts_of({"a", "LEFT", "ENTER"}));
  // A sequence, or a UTF-8 character, cut between two reads.
  EXPECT_EQ(parsed({"\x1b", "[A"}, false), texts_of({"UP"}));
  EXPECT_EQ(parsed({"\x1b[1", "5~"}, false), texts_of({"F5"}));
  EXPECT_EQ(parsed({"\xc3", "\xa9"}, false), texts_of({"CODE:130"}));
  // Esc before another key or before Enter is a key of its own.
  EXPECT_EQ(parsed({"\x1b\x1b[A"}, false), texts_of({"ESC", "UP"}));
  EXPECT_EQ(parsed({"\x1b\x1b"}, true), texts_of({"ESC", "ESC"}));
  EXPECT_EQ(parsed({"\x1b\r"}, false), texts_of({"ESC", "ENTER"}));
}

TEST(KeyParser, DropsWhatIsNoKey) {
  // Sequences of no key (paste brackets, focus, a cursor report), characters the code
  // page lacks, broken UTF-8, and NUL.
  for (const std::string& bytes : std::vector<std::string>{"\x1b[200~", "\x1b[I", "\x1b[12;40R", "\xe2\x82\xac", "\xa9", std::string(1, '\0')})
    EXPECT_TRUE(parsed({bytes}, true).empty()) << bytes;
  // An unfinished sequence is dropped when its wait runs out.
  EXPECT_TRUE(parsed({"\x1b[1;"}, true).empty());
}

TEST(KeyParser, CtrlCIsTheInterruptNotAKey) {
  KeyParser parser;
  parser.feed("ab\x03" "cd");
  EXPECT_TRUE(parser.interrupted());
  ASSERT_EQ(parser.keys().size(), 2u);
  EXPECT_EQ(parser.keys()[1].code, 'b');
  EXPECT_FALSE(parser.pending());
}

TEST(KeyParser, CtrlZIsTheSuspendAndLateAnswersAreNoKeys) {
  KeyParser parser;
  // Ctrl-Z between keys; a terminal's late answer about its images; Alt with "_".
  parser.feed("a\x1a" "b\x1b_Gi=31;OK\x1b\\c");
  EXPECT_TRUE(parser.take_suspend());
  EXPECT_FALSE(parser.take_suspend());
  std::vector<KeyText> keys;
  for (Key key : parser.keys()) keys.push_back(key_text(key));
  EXPECT_EQ(keys, texts_of({"a", "b", "c"}));
  // Esc and "_" at the end of a read may be the start of an answer: Alt with "_" once the wait runs out.
  EXPECT_EQ(parsed({"\x1b_"}, true), texts_of({"SCAN:130"}));
}

// The answers of terminals, each of which a parser must never take for keys, whole or
// cut anywhere, with a pause between the pieces.
const std::vector<std::string> answers_of_terminals = {
    "\x1b[?62;4;22c",           "\x1b[?63;1;2;4;6;9;15;16;22;28c", "\x1b[?1;2c",      "\x1b[>41;367;0c",
    "\x1b[?2;0;600;520S",       "\x1b[?1;0;1024S",                "\x1b[6;16;8t",     "\x1b[4;640;800t",
    "\x1b[?2026;2$y",           "\x1b_Gi=31;OK\x1b\\",            "\x1b_Gi=31;OK\a",
};

TEST(KeyParser, AnswersAreNeverKeysHoweverTheyArrive) {
  for (const std::string& answer : answers_of_terminals) {
    SCOPED_TRACE(answer.substr(1));
    EXPECT_EQ(parsed({"a" + answer + "b"}, false), texts_of({"a", "b"}));
    // Cut after its first three bytes or later, the short wait running out between the
    // pieces: the first piece waits for the rest.
    for (std::size_t cut = 3; cut < answer.size(); ++cut) {
      KeyParser parser;
      parser.feed("a" + answer.substr(0, cut));
      parser.expire();
      EXPECT_TRUE(parser.pending());
      EXPECT_EQ(parser.wait_ms(), answer_wait_ms);
      parser.feed(answer.substr(cut) + "b");
      std::vector<KeyText> keys;
      for (Key key : parser.keys()) keys.push_back(key_text(key));
      EXPECT_EQ(keys, texts_of({"a", "b"})) << "cut at " << cut;
    }
    // While answers are expected, a cut right after the Esc waits as long.
    for (std::size_t cut = 1; cut < 3; ++cut) {
      KeyParser parser;
      parser.expect_answers(true);
      parser.feed(answer.substr(0, cut));
      parser.expire();
      parser.feed(answer.substr(cut));
      EXPECT_TRUE(parser.keys().empty()) << "cut at " << cut;
      if (parser.answers().answered) {
        EXPECT_FALSE(parser.expecting_answers());
      }
    }
  }
  // A piece whose rest never comes is dropped once the longer wait has run out too, and
  // a lone Esc is the Esc key then.
  KeyParser parser;
  parser.feed("\x1b[?62;");
  parser.expire();
  parser.expire();
  EXPECT_FALSE(parser.pending());
  parser.expect_answers(true);
  parser.feed("\x1b");
  parser.expire();
  EXPECT_TRUE(parser.keys().empty());
  parser.expire();
  EXPECT_EQ(parser.keys().size(), 1u);
}

TEST(KeyParser, OverlongSequencesArePassedOverInBoundedMemory) {
  for (const std::string start : {"\x1b_G", "\x1b[?1"}) {
    KeyParser parser;
    parser.feed("a" + start);
    const std::string filler(4096, start[1] == '_' ? 'A' : '9');
    for (int i = 0; i < 64; ++i) parser.feed(filler);
    EXPECT_TRUE(parser.pending());
    parser.feed(start[1] == '_' ? "\x1b" : "c");
    parser.feed(start[1] == '_' ? "\\b" : "b");
    std::vector<KeyText> keys;
    for (Key key : parser.keys()) keys.push_back(key_text(key));
    EXPECT_EQ(keys, texts_of({"a", "b"})) << start.substr(1);
    EXPECT_FALSE(parser.pending());
    EXPECT_FALSE(parser.answers().answered);
  }
  // A string broken off by the start of another sequence gives way to it.
  EXPECT_EQ(heard({"\x1b_Gi=31;O", "\x1b[?62;4c"}).answers.sixel, true);
}

// The question screen for Kansas with a line of colour 2 and text in the corner: a
// picture with long runs, lines of one pixel, cells of three colours and text cells.
Screen marked_question() {
  constexpr int kansas = 43;
  Screen screen = question_screen(kansas);
  screen.line({10, 150}, {60, 150}, 2);
  screen.locate(25, 1);
  screen.print_text("ABC", Separator::Semicolon);
  return screen;
}

PainterSettings settings_with(Form cells, ColourChoice colours = {}) {
  PainterSettings settings;
  settings.cells = cells;
  settings.colours = colours;
  return settings;
}

struct Painted {
  TerminalPainter painter;
  TerminalModel terminal;
  TerminalSize size;
  std::size_t last_bytes = 0;
  std::string last;

  Painted(TerminalSize s, const PainterSettings& settings) : painter(settings), terminal(s.columns, s.rows), size(s) {
    painter.reset(size);
  }
  void paint(const Screen& screen) {
    last.clear();
    painter.paint(screen, last);
    last_bytes = last.size();
    terminal.write(last);
  }
  std::array<std::uint32_t, 4> colours(const Screen& screen) const {
    std::array<std::uint32_t, 4> written{};
    for (int n = 0; n < 4; ++n)
      written[static_cast<std::size_t>(n)] =
          terminal_colour(painter.pixel_colour(screen, n), painter.settings().colours.depth);
    return written;
  }
  std::string picture(const Screen& screen, int cell_width, int cell_height) const {
    return decode_picture(terminal, painter.layout().origin, colours(screen), cell_width, cell_height);
  }
};

struct ExactForm {
  Form form;
  TerminalSize size;
  int cell_width, cell_height;
};
constexpr ExactForm exact_forms[] = {
    {Form::Half, {330, 110}, 1, 2}, {Form::Half, {320, 100}, 1, 2},
    {Form::Sextant, {170, 70}, 2, 3}, {Form::Sextant, {160, 67}, 2, 3},
    {Form::Octant, {160, 50}, 2, 4}, {Form::Braille, {201, 55}, 2, 4},
};

TEST(Painter, ExactFormsComeBackPixelForPixel) {
  for (const ExactForm& f : exact_forms) {
    for (const ColourChoice colours : {ColourChoice{ColourDepth::TrueColour, ColourScheme::Colours},
                                       ColourChoice{ColourDepth::Palette256, ColourScheme::Colours},
                                       ColourChoice{ColourDepth::Palette16, ColourScheme::FourShades}}) {
      SCOPED_TRACE(std::string(form_name(f.form)) + " " + std::to_string(f.size.columns));
      Screen screen = marked_question();
      Painted painted(f.size, settings_with(f.form, colours));
      painted.paint(screen);
      EXPECT_EQ(painted.painter.layout().form, f.form);
      std::string first;
      const std::string shown = painted.picture(screen, f.cell_width, f.cell_height);
      EXPECT_EQ(count_cell_differences(shown, pixels_text(screen), f.cell_width, f.cell_height, &first), 0) << first;
      // The shapes of two colours at most are exact; where more meet, some cells differ.
      if (f.form == Form::Half) {
        EXPECT_EQ(count_differences(shown, pixels_text(screen)), 0);
      }
      // Only the colours of the depth asked for are written.
      EXPECT_EQ(painted.last.find("8;2;") == std::string::npos, colours.depth != ColourDepth::TrueColour);
      EXPECT_EQ(painted.last.find("8;5;") == std::string::npos, colours.depth != ColourDepth::Palette256);
      // The same screen again costs nothing.
      painted.paint(screen);
      EXPECT_EQ(painted.last_bytes, 0u);
    }
  }
}

TEST(Painter, GlyphsMatchTheirPictures) {
  // Each pattern's character shows that pattern, and the two ways round are inverses.
  for (unsigned p = 0; p < 4; ++p) {
    unsigned shown = 99;
    EXPECT_TRUE(cell_pattern(half_glyph(p), 1, 2, shown) && shown == p) << p;
  }
  for (unsigned p = 0; p < 16; ++p) {
    unsigned shown = 99;
    EXPECT_TRUE(cell_pattern(quadrant_glyph(p), 2, 2, shown) && shown == p) << p;
  }
  for (unsigned p = 0; p < 64; ++p) {
    unsigned shown = 99;
    EXPECT_TRUE(cell_pattern(sextant_glyph(p), 2, 3, shown) && shown == p) << p;
  }
  for (unsigned p = 0; p < 256; ++p) {
    unsigned shown = 999;
    EXPECT_TRUE(cell_pattern(octant_glyph(p), 2, 4, shown) && shown == p) << p;
    EXPECT_TRUE(cell_pattern(braille_glyph(p), 2, 4, shown) && shown == p) << p;
  }
  // A few by their names: sextant-1, sextant-23456, octant-3, octant-16, octant-2345678,
  // braille dot 8 (bottom right).
  EXPECT_EQ(sextant_glyph(0b000001), U'\U0001FB00');
  EXPECT_EQ(sextant_glyph(0b111110), U'\U0001FB3B');
  EXPECT_EQ(octant_glyph(0b00000100), U'\U0001CD00');
  EXPECT_EQ(octant_glyph(0b00100001), U'\U0001CD19');
  EXPECT_EQ(octant_glyph(0b11111110), U'\U0001CDE5');
  EXPECT_EQ(braille_glyph(0b10000000), U'\u2880');
}

TEST(Painter, ThreeColoursKeepTheLineAndTheQuestionElseTheCommonestOther) {
  // A sextant cell: two pixels of colour 3, three of colour 1, one of colour 0.
  Screen screen;
  screen.set_screen_mode(1);
  screen.set_colors(0, 1);
  for (const Point p : {Point{0, 0}, Point{1, 0}, Point{0, 1}}) screen.set_point(p, 1);
  screen.set_point({1, 1}, 3);
  screen.set_point({0, 2}, 3);
  std::vector<Cell> cells;
  const std::array<std::uint32_t, 4> colours = {10, 11, 12, 13};
  picture_cells(screen, Form::Sextant, colours, cells);
  EXPECT_EQ(cells[0].fg, 13u);
  EXPECT_EQ(cells[0].bg, 11u);
  EXPECT_EQ(cells[0].glyph, sextant_glyph(0b011000));
  picture_cells(screen, Form::Braille, colours, cells);
  EXPECT_EQ(cells[0].fg, 13u);  // braille's dots are always the lines
  EXPECT_EQ(cells[0].inverse, 0u);
  // The region of the question (colour 1) is never outnumbered: one pixel of it among
  // more of the background takes the cell's other colour.
  screen.set_point({0, 0}, 0);
  screen.set_point({1, 0}, 0);
  picture_cells(screen, Form::Sextant, colours, cells);
  EXPECT_EQ(cells[0].fg, 13u);
  EXPECT_EQ(cells[0].bg, 11u);
  // Without it, the commonest of the rest: here the background over colour 2.
  screen.set_point({0, 1}, 2);
  picture_cells(screen, Form::Sextant, colours, cells);
  EXPECT_EQ(cells[0].bg, 10u);
}

TEST(Painter, RewritesOnlyTheCellsThatChanged) {
  for (const ExactForm& f : {exact_forms[0], exact_forms[2], exact_forms[5]}) {
    SCOPED_TRACE(form_name(f.form));
    Screen screen = marked_question();
    Painted painted(f.size, settings_with(f.form));
    painted.paint(screen);
    const std::size_t whole = painted.last_bytes;

    screen.set_point({200, 41}, 2);  // one pixel
    painted.paint(screen);
    // Byte counts, the same on every machine: one cell is a cursor move, its two colours
    // and its character, well under 80 bytes; the whole picture is tens of kilobytes.
    EXPECT_LT(painted.last_bytes, 80u);
    EXPECT_EQ(painted.last.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(count_cell_differences(painted.picture(screen, f.cell_width, f.cell_height), pixels_text(screen),
                                     f.cell_width, f.cell_height),
              0);

    // Cells changed here and there along one row, as an XOR-put glyph leaves them.
    for (int x = 100; x < 140; x += 3) screen.set_point({x, 120}, 2);
    painted.paint(screen);
    // Fourteen cells of one row against every cell of the picture.
    EXPECT_LT(painted.last_bytes, whole / 20);
  }
}

TEST(Painter, ChoosesTheLargestFormThatFits) {
  TerminalAbilities sixel;
  sixel.sixel = true;
  TerminalAbilities kitty = sixel;
  kitty.kitty = true;
  TerminalAbilities octants;
  octants.octants = true;
  struct Case {
    TerminalSize size;
    Form cells;
    TerminalAbilities can;
    Form form;
  };
  const std::vector<Case> cases = {
      {{330, 110}, Form::Automatic, {}, Form::Half},
      {{320, 100}, Form::Automatic, {}, Form::Half},
      {{319, 100}, Form::Automatic, {}, Form::Sextant},
      {{170, 70}, Form::Automatic, {}, Form::Sextant},
      {{170, 66}, Form::Automatic, {}, Form::Braille},
      {{200, 55}, Form::Automatic, {}, Form::Braille},
      {{160, 50}, Form::Automatic, octants, Form::Octant},
      {{159, 50}, Form::Automatic, {}, Form::Fit},
      {{80, 24}, Form::Automatic, {}, Form::Fit},
      {{80, 23}, Form::Automatic, {}, Form::Fit},
      {{64, 20}, Form::Automatic, {}, Form::Fit},
      {{63, 20}, Form::Automatic, {}, Form::Message},
      {{64, 19}, Form::Automatic, {}, Form::Message},
      // Pixels where the terminal shows them and tells its size in pixels.
      {{100, 40, 604, 524}, Form::Automatic, sixel, Form::Sixel},
      {{100, 40, 604, 524}, Form::Automatic, kitty, Form::Kitty},
      {{100, 40}, Form::Automatic, sixel, Form::Fit},
      // Pixels fewer than the screen's cannot show the glyphs: the words are written.
      {{80, 24, 320, 240}, Form::Automatic, sixel, Form::Fit},
      {{330, 110}, Form::Pixels, {}, Form::Sixel},
      {{100, 40, 604, 524}, Form::Half, sixel, Form::Message},
      {{330, 110}, Form::Braille, {}, Form::Braille},
      {{330, 110}, Form::Fit, {}, Form::Fit},
  };
  for (const Case& c : cases) {
    PainterSettings settings = settings_with(c.cells);
    settings.abilities = c.can;
    const Layout layout = choose_layout(ScreenMode::Graphics, 40, c.size, settings);
    EXPECT_EQ(form_name(layout.form), std::string(form_name(c.form))) << c.size.columns << "x" << c.size.rows;
    if (layout.form != Form::Message) {
      EXPECT_LE(layout.origin.x + layout.columns, c.size.columns);
      EXPECT_LE(layout.origin.y + layout.rows, c.size.rows);
    }
  }
  // The pixels fill the largest 4:3 frame above the last row, within the sixel limit.
  TerminalAbilities limited = sixel;
  limited.sixel_width = 500;
  limited.sixel_height = 520;
  PainterSettings settings = settings_with(Form::Automatic);
  settings.abilities = limited;
  const Layout pixels = choose_layout(ScreenMode::Graphics, 40, {100, 40, 604, 524}, settings);
  EXPECT_EQ(pixels.pixels.width, 500);
  EXPECT_EQ(pixels.pixels.height, 375);
  EXPECT_EQ(pixels.pixels.cell_width, 6);
  EXPECT_EQ(pixels.pixels.cell_height, 13);
  // The fitted picture keeps the 4:3 frame in cells twice as high as wide.
  const Layout fit = choose_layout(ScreenMode::Graphics, 40, {80, 24}, settings_with(Form::Automatic));
  EXPECT_EQ(fit.columns, 64);
  EXPECT_EQ(fit.rows, 24);
  // Text: as many of its columns and of the 25 rows as there are.
  EXPECT_EQ(choose_layout(ScreenMode::Text, 80, {63, 30}, settings).form, Form::Message);
  EXPECT_EQ(choose_layout(ScreenMode::Text, 80, {70, 30}, settings).columns, 70);
  EXPECT_EQ(choose_layout(ScreenMode::Text, 80, {80, 24}, settings).rows, 24);
}

TEST(Painter, PictureStaysWithinItsBoundsWhateverTheTerminalClaims) {
  TerminalAbilities sixel;
  sixel.sixel = true;
  TerminalAbilities kitty_large_cells;
  kitty_large_cells.kitty = true;
  kitty_large_cells.cell_width = kitty_large_cells.cell_height = most_cell_pixels;
  struct Case {
    TerminalSize size;
    Form cells;
    TerminalAbilities can;
  };
  const std::vector<Case> cases = {
      {plausible_size(65535, 65535, 65535, 65535), Form::Automatic, sixel},
      {plausible_size(4096, 4096, 4096 * most_cell_pixels, 4096 * most_cell_pixels), Form::Automatic, sixel},
      {plausible_size(80, 24, 80 * most_cell_pixels, 24 * most_cell_pixels), Form::Automatic, sixel},
      {plausible_size(65535, 65535, 0, 0), Form::Automatic, kitty_large_cells},
      {plausible_size(65535, 65535, 0, 0), Form::Sixel, {}},
      {plausible_size(65535, 65535, 0, 0), Form::Fit, {}},
      {plausible_size(65535, 65535, 0, 0), Form::Automatic, {}},
      // Cells far wider than high: the fitted picture still takes a cell.
      {plausible_size(91, 27, 91 * 256, 27 * 6), Form::Automatic, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) + " " +
                 std::string(form_name(c.cells)));
    PainterSettings settings = settings_with(c.cells);
    settings.abilities = c.can;
    const Layout layout = choose_layout(ScreenMode::Graphics, 40, c.size, settings);
    ASSERT_NE(layout.form, Form::Message);
    EXPECT_GE(layout.columns, 1);
    EXPECT_GE(layout.rows, 1);
    EXPECT_LE(layout.origin.x + layout.columns, c.size.columns);
    EXPECT_LE(layout.origin.y + layout.rows, c.size.rows);
    if (form_row(layout.form).drawing == Drawing::Pixels) {
      EXPECT_LE(layout.pixels.width, largest_picture_width);
      EXPECT_LE(layout.pixels.height, largest_picture_height);
      EXPECT_GE(layout.columns * layout.pixels.cell_width, layout.pixels.width);
      EXPECT_GE(layout.rows * layout.pixels.cell_height, layout.pixels.height);
    } else {
      EXPECT_LE(layout.columns, largest_fit_columns);
      EXPECT_LE(layout.rows, largest_fit_rows);
    }
  }
}

TEST(Painter, FittedPictureShowsTheRegionInItsColour) {
  Screen screen = marked_question();
  int left = Screen::width, right = 0, top = Screen::height, bottom = 0;
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      if (screen.pixel(x, y) != 1) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_LT(left + 10, right);
  // Whether a cell within the region's bounds shows its colour.
  auto region_shows = [&](const Layout& layout, auto&& colour_at, std::uint32_t cyan) {
    for (int row = top * layout.rows / 200; row <= bottom * layout.rows / 200; ++row) {
      for (int column = left * layout.columns / 320; column <= right * layout.columns / 320; ++column) {
        if (colour_at(column, row) == cyan) return true;
      }
    }
    return false;
  };
  const TerminalSize size{80, 24};
  Painted painted(size, settings_with(Form::Automatic));
  painted.paint(screen);
  const Layout& layout = painted.painter.layout();
  ASSERT_EQ(layout.form, Form::Fit);
  EXPECT_TRUE(region_shows(
      layout,
      [&](int column, int row) { return painted.terminal.at(layout.origin.x + column, layout.origin.y + row).bg; },
      painted.colours(screen)[1]));
}

// How a cell of the fitted picture looks: its four quarters' colours, or its character
// and colours; the same look may be written either way round.
std::vector<std::uint32_t> cell_look(const TerminalModel::Cell& cell) {
  unsigned pattern = 0;
  if (!cell_pattern(cell.ch, 2, 2, pattern)) return {cell.ch, cell.fg, cell.bg};
  std::vector<std::uint32_t> quarters;
  for (unsigned q = 0; q < 4; ++q) quarters.push_back(pattern & (1u << q) ? cell.fg : cell.bg);
  return quarters;
}

// Where a text stands in the fitted picture: its first cell, or (-1, -1).
Point find_text(const TerminalModel& model, const Layout& layout, const std::string& text) {
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column + static_cast<int>(text.size()) <= layout.columns; ++column) {
      bool here = true;
      for (std::size_t i = 0; i < text.size() && here; ++i)
        here = model.at(layout.origin.x + column + static_cast<int>(i), layout.origin.y + row).ch ==
               static_cast<unsigned char>(text[i]);
      if (here) return {column, row};
    }
  }
  return {-1, -1};
}

// The question can never vanish: in every form and at the sizes that choose it, the
// region of the question (colour 1) shows in its colour, at the least in one cell, and in
// the exact forms in every cell that holds a pixel of it (beside the lines, which stay
// exact). Lakes and narrow states are the cells where three colours meet.
struct SizedForm {
  Form form;  // auto for the fitted picture, which auto chooses by itself
  TerminalSize size;
  int cell_width, cell_height;  // the block a cell shows in the exact forms; 0 for the fitted
};
void PrintTo(const SizedForm& c, std::ostream* out) {
  *out << form_name(c.form) << " " << c.size.columns << " x " << c.size.rows;
}
class RegionOfTheQuestion : public ::testing::TestWithParam<SizedForm> {};

TEST_P(RegionOfTheQuestion, ShowsInItsColour) {
  const SizedForm& c = GetParam();
  static const std::vector<Screen> screens = [] {
    std::vector<Screen> all;
    for (int region = 1; region <= RegionTable::size; ++region) all.push_back(question_screen(region));
    return all;
  }();
  for (int region = 1; region <= RegionTable::size; ++region) {
    const Screen& screen = screens[static_cast<std::size_t>(region - 1)];
    SCOPED_TRACE(regions()[region].name_text);
    Painted painted(c.size, settings_with(c.form));
    painted.paint(screen);
    const Layout& layout = painted.painter.layout();
    const std::uint32_t lit = painted.colours(screen)[question_colour];
    if (c.cell_width == 0) {
      ASSERT_EQ(layout.form, Form::Fit);
      int lit_cells = 0;
      for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
          const std::vector<std::uint32_t> look =
              cell_look(painted.terminal.at(layout.origin.x + column, layout.origin.y + row));
          lit_cells += std::count(look.begin(), look.end(), lit) > 0 ? 1 : 0;
        }
      }
      EXPECT_GT(lit_cells, 0);
      continue;
    }
    ASSERT_EQ(layout.form, c.form);
    const std::string expected = pixels_text(screen);
    const std::string shown = painted.picture(screen, c.cell_width, c.cell_height);
    std::string first;
    EXPECT_EQ(count_cell_differences(shown, expected, c.cell_width, c.cell_height, &first), 0) << first;
    int unlit = 0;
    for (int y0 = 0; y0 < Screen::height; y0 += c.cell_height) {
      for (int x0 = 0; x0 < Screen::width; x0 += c.cell_width) {
        bool holds = false, shows = false;
        for (int y = y0; y < std::min(y0 + c.cell_height, Screen::height); ++y) {
          for (int x = x0; x < x0 + c.cell_width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * (Screen::width + 1) + x);
            holds |= expected[at] == '1';
            shows |= shown[at] == '1';
          }
        }
        if (holds && !shows && unlit++ == 0) ADD_FAILURE() << "no colour 1 in the cell at " << x0 << ", " << y0;
      }
    }
    EXPECT_EQ(unlit, 0);
  }
}

// The exact forms at the least size each takes; the fitted picture from the smallest
// terminal that plays to the largest with no room for an exact form.
INSTANTIATE_TEST_SUITE_P(
    Painter, RegionOfTheQuestion,
    ::testing::Values(SizedForm{Form::Half, {320, 100}, 1, 2}, SizedForm{Form::Sextant, {160, 67}, 2, 3},
                      SizedForm{Form::Octant, {160, 50}, 2, 4}, SizedForm{Form::Braille, {160, 50}, 2, 4},
                      SizedForm{Form::Automatic, {64, 20}, 0, 0}, SizedForm{Form::Automatic, {80, 21}, 0, 0},
                      SizedForm{Form::Automatic, {80, 23}, 0, 0}, SizedForm{Form::Automatic, {80, 24}, 0, 0},
                      SizedForm{Form::Automatic, {100, 30}, 0, 0}, SizedForm{Form::Automatic, {120, 40}, 0, 0},
                      SizedForm{Form::Automatic, {75, 49}, 0, 0}, SizedForm{Form::Automatic, {91, 49}, 0, 0},
                      SizedForm{Form::Automatic, {112, 49}, 0, 0}, SizedForm{Form::Automatic, {133, 49}, 0, 0},
                      SizedForm{Form::Automatic, {159, 49}, 0, 0}, SizedForm{Form::Automatic, {159, 70}, 0, 0}),
    [](const ::testing::TestParamInfo<SizedForm>& info) {
      const SizedForm& c = info.param;
      return std::string(c.cell_width == 0 ? "fit" : form_name(c.form)) + "_" + std::to_string(c.size.columns) + "x" +
             std::to_string(c.size.rows);
    });

TEST(Painter, FittedPictureWritesTheWordsWhereTheyStand) {
  constexpr int nevada = 19;
  const Screen typed = spelled(question_screen(nevada), Spot::Answer, "TEX", Cursor::Shown);
  const Screen judged = spelled(spelled(spelled(spelled(question_screen(nevada), Spot::Answer, "TEX"), Spot::Verdict,
                                                "WRONG"),
                                        Spot::LowerLeft, "NEVADA"),
                                Spot::LowerRight, "CARSON CITY");
  struct Words {
    std::string text;
    ScreenArea area;  // the panel or the heading's area
  };
  const ScreenArea heading = heading_area, answer = panel_area(Panel::Answer);
  const std::vector<std::pair<const Screen*, std::vector<Words>>> screens = {
      {&typed, {{"NAME THE STATES", heading}, {"TEX_", answer}}},
      {&judged,
       {{"NAME THE STATES", heading}, {"TEX", answer}, {"WRONG", panel_area(Panel::Verdict)},
        {"NEVADA", panel_area(Panel::LowerLeft)}, {"CARSON CITY", panel_area(Panel::LowerRight)}}},
  };
  for (const TerminalSize size : {TerminalSize{64, 20}, TerminalSize{80, 23}, TerminalSize{80, 24},
                                  TerminalSize{100, 30}, TerminalSize{200, 60}}) {
    for (const auto& [screen, words] : screens) {
      SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows) + ", " + words.back().text);
      Painted painted(size, settings_with(size.columns == 200 ? Form::Fit : Form::Automatic));
      painted.paint(*screen);
      const Layout& layout = painted.painter.layout();
      ASSERT_EQ(layout.form, Form::Fit);
      for (const Words& w : words) {
        const Point at = find_text(painted.terminal, layout, w.text);
        ASSERT_GE(at.x, 0) << w.text;
        // On a row that crosses the area, in columns that lie within it ...
        const int top = at.y * Screen::height / layout.rows, bottom = (at.y + 1) * Screen::height / layout.rows;
        EXPECT_TRUE(top <= w.area.bottom && bottom > w.area.top) << w.text;
        EXPECT_GE(at.x * Screen::width / layout.columns, w.area.left - Screen::width / layout.columns) << w.text;
        EXPECT_LE((at.x + static_cast<int>(w.text.size())) * Screen::width / layout.columns, w.area.right + 1) << w.text;
        // ... in the colour of the lines, and with no trace of the glyphs beside it.
        const TerminalModel::Cell& first = painted.terminal.at(layout.origin.x + at.x, layout.origin.y + at.y);
        EXPECT_EQ(first.fg, painted.colours(*screen)[3]);
        const int end = (w.area.right + 1) * layout.columns / Screen::width;
        for (int column = (w.area.left * layout.columns + Screen::width - 1) / Screen::width; column < end; ++column) {
          if (column >= at.x && column < at.x + static_cast<int>(w.text.size())) continue;
          EXPECT_EQ(painted.terminal.at(layout.origin.x + column, layout.origin.y + at.y).ch, U' ')
              << w.text << " column " << column;
        }
      }
    }
  }
}

TEST(Painter, FittedPictureRedrawsOnlyWhatChanged) {
  // A question answered letter by letter, judged, and the next one: each frame written
  // over the last looks as a whole frame written afresh, and a letter costs a few cells.
  std::vector<Screen> frames = {question_screen(19)};
  for (const char* typed : {"", "T", "TE", "TEX"})
    frames.push_back(spelled(question_screen(19), Spot::Answer, typed, Cursor::Shown));
  frames.push_back(spelled(spelled(frames.back(), Spot::Verdict, "WRONG"), Spot::LowerLeft, "NEVADA"));
  frames.push_back(question_screen(42));
  Screen lined = frames.back();
  lined.line({40, 60}, {200, 61}, 3);
  frames.push_back(lined);
  const TerminalSize size{80, 24};
  Painted painted(size, settings_with(Form::Automatic));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    painted.paint(frames[i]);
    if (i >= 2 && i <= 4) {
      // A byte count, the same on every machine: the letter's few cells and the cursor.
      EXPECT_LT(painted.last_bytes, 60u);
    }
    Painted fresh(size, settings_with(Form::Automatic));
    fresh.paint(frames[i]);
    for (int row = 0; row < size.rows; ++row) {
      for (int column = 0; column < size.columns; ++column)
        ASSERT_EQ(cell_look(painted.terminal.at(column, row)), cell_look(fresh.terminal.at(column, row)))
            << column << ", " << row;
    }
  }
}

TEST(Painter, FittedPictureKeepsLinesAsLines) {
  // The frame's dividers, lines of one pixel across the picture, are a quarter of a cell
  // high wherever they cross: neither dropped nor a row of solid blocks.
  Painted painted({80, 24}, settings_with(Form::Automatic));
  const Screen screen = question_screen(19);
  painted.paint(screen);
  const Layout& layout = painted.painter.layout();
  const std::uint32_t line = painted.colours(screen)[3];
  for (const int y : {142, 166, 191}) {
    // The row whose quarters stand for the pixel row y.
    int row = 0;
    while ((2 * row + 2) * Screen::height / (2 * layout.rows) <= y) ++row;
    for (int column = 1; column < 255 * layout.columns / Screen::width - 1; ++column) {
      if (column == 135 * layout.columns / Screen::width) continue;  // the divider between the panels
      const std::vector<std::uint32_t> look = cell_look(painted.terminal.at(layout.origin.x + column, layout.origin.y + row));
      ASSERT_EQ(look.size(), 4u) << y << " " << column;
      EXPECT_EQ(std::count(look.begin(), look.end(), line), 2) << y << " " << column;
    }
  }
}

TEST(Painter, TextScreensFoldIntoNarrowTerminalsAndGraphicsTextIsText) {
  Screen notice;
  notice.set_screen_mode(0);
  notice.set_text_width(80);
  const std::string long_row = "ASK FOR YOUR FREE COPY OF OUR MONTHLY MAGAZINE, FULL OF NEW PROGRAMS TO TRY.";
  notice.print_text(long_row, Separator::EndOfLine);
  notice.locate(3, 70);
  notice.print_text("ENDS HERE", Separator::EndOfLine);
  notice.locate(25, 1);
  notice.print_text("LAST ROW", Separator::Semicolon);
  // The menu: text printed on the graphics screen, and nothing else.
  Screen menu;
  menu.set_screen_mode(1);
  menu.set_colors(0, 1);
  menu.locate(7, 10);
  menu.print_text("1. NAME THE STATES", Separator::EndOfLine);
  struct Case {
    const Screen* screen;
    TerminalSize size;
    std::vector<std::string> rows;  // as the terminal's rows read, from the top of the text
  };
  const std::vector<Case> cases = {
      // Wide enough: every row where it stands, the first blank ones left out in 20 rows.
      {&notice, {80, 25}, {long_row, "", std::string(69, ' ') + "ENDS HERE"}},
      // Narrower: the long row folded at its blanks, a short one moved left.
      {&notice, {64, 20}, {"ASK FOR YOUR FREE COPY OF OUR MONTHLY MAGAZINE, FULL OF NEW", "PROGRAMS TO TRY.", "",
                           std::string(55, ' ') + "ENDS HERE"}},
      {&menu, {80, 24}, {"", "", "", "", "", std::string(9, ' ') + "1. NAME THE STATES"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
    Painted painted(c.size, settings_with(Form::Automatic));
    painted.paint(*c.screen);
    const Layout& layout = painted.painter.layout();
    ASSERT_EQ(layout.form, Form::Text);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const std::string shown = painted.terminal.row_text(layout.origin.y + static_cast<int>(row));
      EXPECT_EQ(shown.substr(std::min(shown.size(), static_cast<std::size_t>(layout.origin.x))), c.rows[row]) << row;
    }
    if (c.screen == &notice) {
      EXPECT_EQ(painted.terminal.row_text(layout.origin.y + layout.rows - 1).substr(static_cast<std::size_t>(layout.origin.x)), "LAST ROW");
    }
  }
}

TEST(Painter, TooSmallTerminalGetsAMessageThatFits) {
  Screen screen = marked_question();
  for (const TerminalSize size : {TerminalSize{60, 20}, TerminalSize{30, 8}, TerminalSize{14, 2}}) {
    SCOPED_TRACE(size.columns);
    Painted small(size, settings_with(Form::Automatic));
    small.paint(screen);
    EXPECT_TRUE(small.painter.hiding());
    std::string all_rows;
    for (int row = 0; row < size.rows; ++row) all_rows += small.terminal.row_text(row) + "\n";
    EXPECT_NE(all_rows.find("Ctrl-C quits."), std::string::npos) << all_rows;
    if (size.columns >= 60) {
      EXPECT_NE(all_rows.find("64 \xC3\x97 20"), std::string::npos) << all_rows;
      EXPECT_NE(all_rows.find("60 \xC3\x97 20"), std::string::npos) << all_rows;
      EXPECT_NE(all_rows.find("comes back"), std::string::npos) << all_rows;
    }
    // Until the size changes, nothing more is written.
    screen.set_point({5, 5}, 2);
    small.paint(screen);
    EXPECT_EQ(small.last_bytes, 0u);
  }
  // The terminal grew: the painter is told and draws the whole picture.
  Painted grown({60, 20}, settings_with(Form::Automatic));
  grown.paint(screen);
  grown.terminal = TerminalModel(330, 110);
  grown.painter.reset({330, 110});
  grown.paint(screen);
  EXPECT_FALSE(grown.painter.hiding());
  EXPECT_EQ(count_differences(grown.picture(screen, 1, 2), pixels_text(screen)), 0);
}

TEST(Painter, TextScreenIsRealText) {
  Screen screen;
  screen.set_screen_mode(0);
  screen.set_text_width(80);
  screen.locate(8, 30);
  screen.print_text("GAME IS OVER.", Separator::EndOfLine);
  screen.locate(25, 70);
  screen.print_text(std::string(1, static_cast<char>(130)) + "!", Separator::Semicolon);
  for (const ColourScheme scheme : {ColourScheme::Colours, ColourScheme::FourShades}) {
    Painted painted({100, 30}, settings_with(Form::Automatic, {ColourDepth::TrueColour, scheme}));
    painted.paint(screen);
    const Point at = TerminalPainter::origin({100, 30}, 80, 25);
    EXPECT_EQ(painted.terminal.row_text(at.y + 7), std::string(static_cast<std::size_t>(at.x) + 29, ' ') + "GAME IS OVER.");
    EXPECT_EQ(painted.terminal.row_text(at.y + 24), std::string(static_cast<std::size_t>(at.x) + 69, ' ') + "\xC3\xA9!");
    // With no colour asked for, the text keeps the terminal's own colours.
    EXPECT_EQ(painted.last.find("38;2") == std::string::npos, scheme == ColourScheme::FourShades);
  }
  // In 24 rows, the rows that hold text.
  Screen farewell;
  farewell.set_screen_mode(0);
  farewell.set_text_width(80);
  farewell.locate(8, 30);
  farewell.print_text("GAME IS OVER.", Separator::EndOfLine);
  Painted short_terminal({80, 24}, settings_with(Form::Automatic));
  short_terminal.paint(farewell);
  // The first of the blank rows above the text is the one left out.
  EXPECT_EQ(short_terminal.terminal.row_text(6), std::string(29, ' ') + "GAME IS OVER.");
}

// The environments of the terminals people use, and the colours each gets.
const char* const* fake_environment = nullptr;
const char* fake_lookup(const char* name) {
  for (const char* const* entry = fake_environment; entry && *entry; entry += 2) {
    if (std::string(entry[0]) == name) return entry[1];
  }
  return nullptr;
}

TEST(Colours, ChosenFromTheEnvironment) {
  struct Case {
    std::vector<const char*> environment;
    TerminalColours flag;
    ColourChoice choice;
  };
  constexpr ColourChoice truecolour{ColourDepth::TrueColour, ColourScheme::Colours};
  constexpr ColourChoice palette256{ColourDepth::Palette256, ColourScheme::Colours};
  constexpr ColourChoice palette16{ColourDepth::Palette16, ColourScheme::Colours};
  const std::vector<Case> cases = {
      {{"TERM", "xterm-256color", "COLORTERM", "truecolor"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "xterm-256color", "COLORTERM", "24bit"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "tmux-256color"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "screen-256color", "TMUX", "/tmp/tmux-0/default,1,0"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "xterm-kitty"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "xterm-256color", "VTE_VERSION", "7006"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "xterm-256color", "KONSOLE_VERSION", "220401"}, TerminalColours::Automatic, truecolour},
      {{"TERM", "xterm-256color"}, TerminalColours::Automatic, palette256},
      {{"TERM", "screen-256color"}, TerminalColours::Automatic, palette256},
      {{"TERM", "xterm"}, TerminalColours::Automatic, palette256},
      {{"TERM", "xterm-16color"}, TerminalColours::Automatic, palette16},
      {{"TERM", "screen"}, TerminalColours::Automatic, palette16},
      {{"TERM", "linux"}, TerminalColours::Automatic, palette16},
      {{"TERM", "vt220", "COLORTERM", "rxvt"}, TerminalColours::Automatic, palette16},
      {{}, TerminalColours::Automatic, palette16},
      {{"TERM", "xterm-256color", "NO_COLOR", "1"}, TerminalColours::Automatic,
       {ColourDepth::Palette256, ColourScheme::FourShades}},
      {{"TERM", "xterm-256color", "NO_COLOR", ""}, TerminalColours::Automatic, palette256},
      // A flag wins over the environment, NO_COLOR included.
      {{"TERM", "linux"}, TerminalColours::TrueColour, truecolour},
      {{"COLORTERM", "truecolor"}, TerminalColours::Palette16, palette16},
      {{"TERM", "xterm", "NO_COLOR", "1"}, TerminalColours::Palette256, palette256},
      {{"TERM", "xterm"}, TerminalColours::None, {ColourDepth::Palette256, ColourScheme::FourShades}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    fake_environment = environment.data();
    const ColourChoice choice = choose_colours(c.flag, fake_lookup);
    EXPECT_EQ(choice, c.choice) << (c.environment.empty() ? "(empty)" : c.environment[1]);
  }
  fake_environment = nullptr;
}

// A compiled terminfo entry: its names, booleans and numbers (of 2 or 4 bytes, by magic),
// and the offsets of its strings, of which "cup" is the eleventh.
std::string terminfo_entry(int magic, int booleans, int numbers, const std::vector<int>& strings) {
  std::string entry;
  const auto put = [&](int value) {
    entry += static_cast<char>(value & 0xFF);
    entry += static_cast<char>((value >> 8) & 0xFF);
  };
  const std::string names = "test|a test terminal";
  for (const int field : {magic, static_cast<int>(names.size() + 1), booleans, numbers,
                          static_cast<int>(strings.size()), 8})
    put(field);
  entry += names + '\0';
  entry.append(static_cast<std::size_t>(booleans), '\1');
  if (entry.size() % 2) entry += '\0';
  entry.append(static_cast<std::size_t>(numbers * (magic == 01036 ? 4 : 2)), '\x50');
  for (const int offset : strings) put(offset);
  entry += "\x1b[%dH";
  return entry;
}

TEST(Terminfo, CursorAddressingDecidesWhetherTheTerminalCanDraw) {
  const std::vector<int> with_cup(11, 0), without_cup = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}, cancelled = [] {
    std::vector<int> strings(20, 0);
    strings[10] = -2;
    return strings;
  }();
  struct Case {
    std::string entry;
    std::optional<bool> addresses;
  };
  const Case cases[] = {
      {terminfo_entry(0432, 3, 2, with_cup), true},
      {terminfo_entry(0432, 2, 3, without_cup), false},
      {terminfo_entry(01036, 3, 5, with_cup), true},
      {terminfo_entry(01036, 3, 5, cancelled), false},
      {terminfo_entry(0432, 1, 1, {0, 0, 0}), false},  // fewer strings than cup's place
      {terminfo_entry(0432, 3, 2, with_cup).substr(0, 40), std::nullopt},
      {"\x7f" "ELF and not an entry at all", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_addresses_cursor(c.entry), c.addresses) << printable(c.entry);

  // The entry is found by TERM in the folder of TERMINFO, under its first letter or its
  // code; a TERM with no entry, or with a slash, is taken to draw.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "kalvorinth-terminfo";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "g");
  std::filesystem::create_directories(folder / "70");
  std::ofstream(folder / "g" / "glass", std::ios::binary) << terminfo_entry(0432, 2, 3, without_cup);
  std::ofstream(folder / "70" / "paper", std::ios::binary) << terminfo_entry(0432, 2, 3, without_cup);
  std::ofstream(folder / "g" / "good", std::ios::binary) << terminfo_entry(0432, 2, 3, with_cup);
  const std::string terminfo = folder.string();
  struct Term {
    const char* term;
    bool draws;
  };
  for (const Term t : {Term{"dumb", false}, Term{"glass", false}, Term{"paper", false}, Term{"good", true},
                       Term{"no-such-terminal", true}, Term{"../g/glass", true}, Term{"", true}}) {
    std::vector<const char*> environment = {"TERM", t.term, "TERMINFO", terminfo.c_str(), "HOME", "/nonexistent",
                                            "TERMINFO_DIRS", "/nonexistent", nullptr};
    fake_environment = environment.data();
    EXPECT_EQ(terminal_can_draw(fake_lookup), t.draws) << t.term;
  }
  std::vector<const char*> no_term = {"TERMINFO", terminfo.c_str(), nullptr};
  fake_environment = no_term.data();
  EXPECT_TRUE(terminal_can_draw(fake_lookup));
  fake_environment = nullptr;
  std::filesystem::remove_all(folder);
}

TEST(Colours, ThePalettesHaveCloseCounterparts) {
  // Every colour of both palettes, normal and bright, and the text colours.
  Screen screen;
  screen.set_screen_mode(1);
  for (const int palette : {0, 1}) {
    for (const int background : {0, 8}) {
      screen.set_colors(background, palette);
      for (int n = 0; n < 4; ++n) {
        const Rgb c = colour_rgb(screen, n);
        const std::uint32_t written = terminal_colour(c, ColourDepth::Palette256);
        const int index = static_cast<int>(written & 0xFF);
        // The 256-colour cube's levels and the grey ramp.
        constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        const Rgb shown = index >= 232 ? Rgb{static_cast<std::uint8_t>(8 + 10 * (index - 232)),
                                             static_cast<std::uint8_t>(8 + 10 * (index - 232)),
                                             static_cast<std::uint8_t>(8 + 10 * (index - 232))}
                                       : Rgb{static_cast<std::uint8_t>(levels[(index - 16) / 36]),
                                             static_cast<std::uint8_t>(levels[(index - 16) / 6 % 6]),
                                             static_cast<std::uint8_t>(levels[(index - 16) % 6])};
        EXPECT_LE(std::abs(shown.r - c.r) + std::abs(shown.g - c.g) + std::abs(shown.b - c.b), 60) << index;
      }
    }
  }
  // The sixteen: cyan is cyan, magenta magenta, light grey white, brown yellow.
  EXPECT_EQ(nearest_16({0x00, 0xAA, 0xAA}), 6);
  EXPECT_EQ(nearest_16({0xAA, 0x00, 0xAA}), 5);
  EXPECT_EQ(nearest_16({0xAA, 0xAA, 0xAA}), 7);
  EXPECT_EQ(nearest_16({0xAA, 0x55, 0x00}), 3);
  EXPECT_EQ(nearest_16({0x55, 0xFF, 0xFF}), 14);
  std::string out;
  append_colour_parameters(out, '3', terminal_colour({0x55, 0xFF, 0xFF}, ColourDepth::Palette16));
  append_colour_parameters(out, '4', terminal_colour({0x00, 0xAA, 0xAA}, ColourDepth::Palette16));
  EXPECT_EQ(out, "9646");
}

// A small sixel reader: the register each pixel was set to, -1 where none was.
std::vector<int> read_sixel(const std::string& data, int& width, int& height) {
  std::size_t at = data.find('q') + 1;
  width = height = 0;
  std::vector<int> pixels;
  int x = 0, band = 0, colour = 0;
  auto number = [&]() {
    int n = 0;
    while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) n = n * 10 + (data[at++] - '0');
    return n;
  };
  auto put = [&](int sixel, int count) {
    for (int i = 0; i < count; ++i, ++x) {
      for (int k = 0; k < 6; ++k) {
        if (!((sixel >> k) & 1) || x >= width || band * 6 + k >= height) continue;
        pixels[static_cast<std::size_t>((band * 6 + k) * width + x)] = colour;
      }
    }
  };
  while (at < data.size() && data[at] != '\x1b') {
    const char c = data[at];
    if (c == '"') {
      ++at, number(), ++at, number(), ++at;
      width = number(), ++at, height = number();
      pixels.assign(static_cast<std::size_t>(width * height), -1);
    } else if (c == '#') {
      ++at;
      colour = number();
      if (at < data.size() && data[at] == ';') {  // a colour's definition: #n;2;r;g;b
        for (int i = 0; i < 4; ++i) ++at, number();
      }
    } else if (c == '!') {
      ++at;
      const int count = number();
      put(data[at++] - '?', count);
    } else if (c == '$') {
      x = 0, ++at;
    } else if (c == '-') {
      x = 0, ++band, ++at;
    } else {
      put(c - '?', 1), ++at;
    }
  }
  return pixels;
}

TEST(Pixels, SixelAndPngCarryEveryPixel) {
  // Colour numbers in runs and single pixels, 13 rows: two full bands and a part.
  const int width = 37, height = 13;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width * height));
  for (int i = 0; i < width * height; ++i) image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 5 + i * i / 7) % 4);
  const std::array<Rgb, 4> colours = {Rgb{0, 0, 0}, Rgb{0, 0xAA, 0xAA}, Rgb{0xAA, 0, 0xAA}, Rgb{0xAA, 0xAA, 0xAA}};
  std::string sixel;
  append_sixel(image.data(), width, height, colours, sixel);
  EXPECT_NE(sixel.find("#1;2;0;67;67"), std::string::npos);
  int w = 0, h = 0;
  const std::vector<int> read = read_sixel(sixel, w, h);
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(read[static_cast<std::size_t>(i)], image[static_cast<std::size_t>(i)]) << i;

  const std::string png = png_of_colours(image, width, height, colours);
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&reader, png.data(), png.size()));
  reader.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(reader));
  ASSERT_TRUE(png_image_finish_read(&reader, nullptr, rgb.data(), 0, nullptr));
  for (int i = 0; i < width * height; ++i) {
    const Rgb c = colours[image[static_cast<std::size_t>(i)]];
    ASSERT_EQ((Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}), c) << i;
  }
  std::string base64;
  append_base64("any carnal pleas", base64);
  EXPECT_EQ(base64, "YW55IGNhcm5hbCBwbGVhcw==");
}

TEST(Pixels, OnlyTheTilesThatChangedAreSent) {
  for (const PixelProtocol protocol : {PixelProtocol::Sixel, PixelProtocol::Kitty}) {
    Screen screen = marked_question();
    PixelPicture picture(protocol);
    picture.place({2, 1, 600, 450, 6, 13});
    const std::array<Rgb, 4> colours = {Rgb{0, 0, 0}, Rgb{0, 0xAA, 0xAA}, Rgb{0xAA, 0, 0xAA}, Rgb{0xAA, 0xAA, 0xAA}};
    const std::string start = protocol == PixelProtocol::Sixel ? "\x1bP" : "a=T";
    auto count = [&](const std::string& out) {
      int n = 0;
      for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) ++n;
      return n;
    };
    std::string out;
    picture.paint(screen, colours, out);
    // 600 x 450 pixels in tiles of 8 x 4 cells of 6 x 13: 13 across, 9 down.
    EXPECT_EQ(count(out), 13 * 9);
    EXPECT_EQ(out.find("\x1b[2;3H"), 0u);
    out.clear();
    picture.paint(screen, colours, out);
    EXPECT_TRUE(out.empty());
    screen.set_point({100, 100}, 2);
    picture.paint(screen, colours, out);
    EXPECT_EQ(count(out), 1);
    out.clear();
    PixelPicture::remove_kitty_images(out);
    EXPECT_EQ(out, "\x1b_Ga=d,d=A,q=2\x1b\\");
  }
}

TEST(Probe, ReadsTheTerminalsAnswers) {
  struct Case {
    std::vector<std::string> reads;
    bool sixel, kitty;
    int sixel_width, cell_width;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      // xterm as a VT340, as it answered here.
      {{"\x1b[?2;0;600;520S\x1b[?1;0;1024S\x1b[?63;1;2;4;6;9;15;16;22;28c"}, true, false, 600, 0, {}},
      // tmux, and xterm as a VT420 (no sixel; the geometry question fails).
      {{"\x1b[?1;2c"}, false, false, 0, 0, {}},
      {{"\x1b[?2;3S\x1b[?1;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, false, false, 0, 0, {}},
      // Kitty, with its cell size, the answers cut between reads and keys typed among them.
      {{"a\x1b_Gi=31;O", "K\x1b\\\x1b[A\x1b[6;16", ";8t\x1b[?62;", "4c"}, true, true, 0, 8, {"a", "UP"}},
      // Kitty's answer ended by BEL, and an error instead of OK.
      {{"\x1b_Gi=31;OK\a\x1b[?62c"}, false, true, 0, 0, {}},
      {{"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c"}, false, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const Heard h = heard(c.reads);
    EXPECT_TRUE(h.answers.answered) << c.reads[0];
    EXPECT_EQ(h.answers.sixel, c.sixel) << c.reads[0];
    EXPECT_EQ(h.answers.kitty, c.kitty) << c.reads[0];
    EXPECT_EQ(h.answers.sixel_width, c.sixel_width) << c.reads[0];
    EXPECT_EQ(h.answers.cell_width, c.cell_width) << c.reads[0];
    EXPECT_EQ(h.keys, texts_of(c.keys)) << c.reads[0];
  }
}

TEST(Probe, BelievesNumbersOnlyWithinTheirRanges) {
  // Cells of implausible sizes are not told; a text area is believed up to the largest
  // screen, and a cell from it only where that cell is plausible.
  struct Case {
    std::string answer;
    int cell_width, cell_height;  // learned in a terminal of 100 x 40
  };
  const std::vector<Case> cases = {
      {"\x1b[6;16;8t", 8, 16},
      {"\x1b[6;1048576;1048576t", 0, 0},
      {"\x1b[6;99999999999999999999;8t", 0, 0},
      {"\x1b[6;0;0t", 0, 0},
      {"\x1b[6;16t", 0, 0},
      {"\x1b[4;640;800t", 8, 16},
      {"\x1b[4;99999999;99999999t", 0, 0},
      {"\x1b[4;40;100t", 0, 0},  // a cell of one pixel
      {"\x1b[4;0;0t", 0, 0},
  };
  for (const Case& c : cases) {
    const Heard h = heard({c.answer});
    TerminalAbilities abilities;
    learn_abilities(h.answers, {100, 40}, abilities);
    EXPECT_EQ(abilities.cell_width, c.cell_width) << c.answer.substr(1);
    EXPECT_EQ(abilities.cell_height, c.cell_height) << c.answer.substr(1);
    EXPECT_TRUE(h.keys.empty()) << c.answer.substr(1);
  }
  TerminalAbilities abilities;
  learn_abilities(heard({"\x1b[?2;0;99999999;99999999S"}).answers, {100, 40}, abilities);
  EXPECT_LE(abilities.sixel_width, most_cells * most_cell_pixels);

  // The kernel's size: columns and rows at most most_cells, pixels only for plausible cells.
  struct Size {
    int columns, rows, pixel_width, pixel_height;
    TerminalSize believed;
  };
  for (const Size& c : {Size{100, 40, 800, 640, {100, 40, 800, 640}}, Size{0, 0, 0, 0, {80, 24, 0, 0}},
                        Size{65535, 65535, 65535, 65535, {most_cells, most_cells, 0, 0}},
                        Size{80, 24, 65535, 65535, {80, 24, 0, 0}}, Size{80, 24, 80, 24, {80, 24, 0, 0}},
                        Size{8000, 20, 64000, 320, {most_cells, 20, 8 * most_cells, 320}}}) {
    EXPECT_EQ(plausible_size(c.columns, c.rows, c.pixel_width, c.pixel_height), c.believed) << c.columns << "x" << c.rows;
  }
}

const char* tmux_lookup(const char* name) {
  if (std::string(name) == "TMUX") return "/tmp/tmux-0/default,1,0";
  if (std::string(name) == "TERM") return "tmux-256color";
  return nullptr;
}
const char* screen_lookup(const char* name) { return std::string(name) == "TERM" ? "screen.xterm-256color" : nullptr; }
const char* console_lookup(const char* name) { return std::string(name) == "TERM" ? "linux" : nullptr; }
const char* xterm_lookup(const char* name) { return std::string(name) == "TERM" ? "xterm-256color" : nullptr; }

TEST(Probe, AsksOnlyWhatTheTerminalOrItsMultiplexerAnswers) {
  // tmux takes kitty's query for a pane title and screen for its status line; both
  // answer the device attributes themselves.
  EXPECT_EQ(questions_for(xterm_lookup), all_questions);
  EXPECT_EQ(multiplexer_of(tmux_lookup), Multiplexer::Tmux);
  const std::string_view in_tmux = questions_for(tmux_lookup);
  EXPECT_EQ(in_tmux.find("\x1b_"), std::string_view::npos);
  EXPECT_TRUE(in_tmux.ends_with("\x1b[c"));
  EXPECT_EQ(multiplexer_of(screen_lookup), Multiplexer::Screen);
  EXPECT_TRUE(questions_for(screen_lookup).empty());
  EXPECT_TRUE(questions_for(console_lookup).empty());

  // After a resize, a terminal that shows pixels is asked its sizes again: never kitty's
  // query, and the size of sixel images only where it may show them.
  TerminalAnswers sixel, kitty, both, neither;
  sixel.sixel = both.sixel = true;
  kitty.kitty = both.kitty = true;
  struct Again {
    std::string_view asked;
    const TerminalAnswers& answers;
    bool asked_again, sixel_size;
  };
  for (const Again& c : {Again{all_questions, sixel, true, true}, Again{all_questions, kitty, true, false},
                         Again{kitty_questions, kitty, true, false}, Again{all_questions, both, true, true},
                         Again{in_tmux, sixel, true, true}, Again{all_questions, neither, false, false},
                         Again{{}, sixel, false, false}}) {
    const std::string_view again = questions_on_resize(c.asked, c.answers);
    SCOPED_TRACE(printable(c.asked));
    EXPECT_EQ(!again.empty(), c.asked_again);
    EXPECT_EQ(again.find("\x1b_G"), std::string_view::npos);
    EXPECT_EQ(again.find("\x1b[?2;1;0S") != std::string_view::npos, c.sixel_size);
    if (c.asked_again) {
      EXPECT_TRUE(again.ends_with("\x1b[16t\x1b[14t\x1b[c"));
    }
  }
}

}  // namespace
}  // namespace kalvorinth
