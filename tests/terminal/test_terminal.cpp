// SPDX-License-Identifier: MIT
// The terminal back-end's parts that need no terminal: the key parser and the painter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/screen_dump.h"
#include "platform/kit/key_table.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/painter.h"
#include "platform/terminal/terminal_platform.h"
#include "quiz/map_screen.h"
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
  if (expire) parser.expire();
  std::vector<KeyText> texts;
  for (Key key : parser.keys()) texts.push_back(key_text(key));
  EXPECT_FALSE(parser.pending());
  return texts;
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

// The map screen with a region filled and text in the corner: a picture with long runs,
// lines of one pixel and text cells.
Screen question_screen() {
  Screen screen;
  screen.set_screen_mode(1);
  screen.set_colors(0, 1);
  draw_map_screen(screen, 1);
  screen.fill_region({150, 90}, 1, 3);
  screen.line({10, 150}, {60, 150}, 2);
  screen.locate(25, 1);
  screen.print_text("ABC", Separator::Semicolon);
  return screen;
}

std::array<Rgb, 4> colours_of(const TerminalPainter& painter, const Screen& screen) {
  return {painter.pixel_colour(screen, 0), painter.pixel_colour(screen, 1), painter.pixel_colour(screen, 2),
          painter.pixel_colour(screen, 3)};
}

struct Painted {
  TerminalPainter painter;
  TerminalModel terminal;
  std::size_t last_bytes = 0;
  std::string last;

  Painted(TerminalSize size, ColourScheme scheme = ColourScheme::Colours)
      : painter(scheme), terminal(size.columns, size.rows) {
    painter.reset(size);
  }
  void paint(const Screen& screen) {
    last.clear();
    painter.paint(screen, last);
    last_bytes = last.size();
    terminal.write(last);
  }
  std::string picture(const Screen& screen, TerminalSize size) const {
    return decode_picture(terminal, TerminalPainter::origin(size, 320, 100), colours_of(painter, screen));
  }
};

TEST(Painter, PictureComesBackPixelForPixel) {
  for (const TerminalSize size : {TerminalSize{330, 110}, TerminalSize{320, 100}, TerminalSize{401, 151}}) {
    for (const ColourScheme scheme : {ColourScheme::Colours, ColourScheme::FourShades}) {
      Screen screen = question_screen();
      Painted painted(size, scheme);
      painted.paint(screen);
      EXPECT_EQ(count_differences(painted.picture(screen, size), pixels_text(screen)), 0) << size.columns;
      // The same screen again costs nothing.
      painted.paint(screen);
      EXPECT_EQ(painted.last_bytes, 0u);
    }
  }
}

TEST(Painter, RewritesOnlyTheCellsThatChanged) {
  const TerminalSize size{330, 110};
  Screen screen = question_screen();
  Painted painted(size);
  painted.paint(screen);
  const std::size_t whole = painted.last_bytes;

  screen.set_point({200, 41}, 2);  // one pixel: the lower half of one cell
  painted.paint(screen);
  EXPECT_LT(painted.last_bytes, 80u);
  EXPECT_EQ(painted.last.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(count_differences(painted.picture(screen, size), pixels_text(screen)), 0);

  // Cells changed here and there along one row, as an XOR-put glyph leaves them.
  for (int x = 100; x < 140; x += 3) screen.set_point({x, 120}, 2);
  painted.paint(screen);
  EXPECT_LT(painted.last_bytes, whole / 20);
  EXPECT_EQ(count_differences(painted.picture(screen, size), pixels_text(screen)), 0);
}

TEST(Painter, TooSmallTerminalGetsAMessageThenThePicture) {
  Screen screen = question_screen();
  Painted small({200, 60});
  small.paint(screen);
  std::string all_rows;
  for (int row = 0; row < 60; ++row) all_rows += small.terminal.row_text(row) + "\n";
  EXPECT_NE(all_rows.find("320 \xC3\x97 100"), std::string::npos) << all_rows;
  EXPECT_NE(all_rows.find("200 \xC3\x97 60"), std::string::npos) << all_rows;
  EXPECT_NE(all_rows.find("font smaller"), std::string::npos) << all_rows;
  // Until the size changes, nothing more is written.
  screen.set_point({5, 5}, 2);
  small.paint(screen);
  EXPECT_EQ(small.last_bytes, 0u);

  // The terminal grew: the painter is told and draws the whole picture.
  const TerminalSize grown{330, 110};
  TerminalModel fresh(grown.columns, grown.rows);
  small.terminal = fresh;
  small.painter.reset(grown);
  small.paint(screen);
  EXPECT_EQ(count_differences(small.picture(screen, grown), pixels_text(screen)), 0);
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
    Painted painted({100, 30}, scheme);
    painted.paint(screen);
    const Point at = TerminalPainter::origin({100, 30}, 80, 25);
    EXPECT_EQ(painted.terminal.row_text(at.y + 7), std::string(static_cast<std::size_t>(at.x) + 29, ' ') + "GAME IS OVER.");
    EXPECT_EQ(painted.terminal.row_text(at.y + 24), std::string(static_cast<std::size_t>(at.x) + 69, ' ') + "\xC3\xA9!");
    // With no colour asked for, the text keeps the terminal's own colours.
    EXPECT_EQ(painted.last.find("38;2") == std::string::npos, scheme == ColourScheme::FourShades);
  }
}

}  // namespace
}  // namespace kalvorinth
