// SPDX-License-Identifier: MIT
// The screen model and the drawing strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>

#include "screen_rows.h"
#include "services/draw/drawing_string.h"
#include "services/error.h"
#include "services/screen/screen.h"

namespace kalvorinth {
namespace {

std::vector<Point> sorted(std::vector<Point> points) {
  std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return points;
}

void expect_error(ErrorKind kind, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error raised";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.kind(), kind);
    EXPECT_STREQ(e.what(), error_message(kind));
  }
}

TEST(Lines, PixelRuleAndSymmetry) {
  struct Case {
    Point from, to;
    std::vector<Point> pixels;
  };
  const std::vector<Case> cases = {
      {{0, 0}, {4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{8, 96}, {12, 104}, {{8, 96}, {9, 97}, {9, 98}, {10, 99}, {10, 100}, {11, 101}, {11, 102}, {12, 103}, {12, 104}}},
      {{12, 96}, {8, 104}, {{8, 104}, {9, 103}, {9, 102}, {10, 101}, {10, 100}, {11, 99}, {11, 98}, {12, 97}, {12, 96}}},
      {{5, 5}, {5, 2}, {{5, 2}, {5, 3}, {5, 4}, {5, 5}}},
      {{3, 3}, {3, 3}, {{3, 3}}},
  };
  for (const Case& c : cases) {
    for (bool reverse : {false, true}) {
      Screen screen = graphics_screen();
      screen.line(reverse ? c.to : c.from, reverse ? c.from : c.to);
      EXPECT_EQ(sorted(set_pixels(screen)), sorted(c.pixels)) << c.from.x << "," << c.from.y << " reverse " << reverse;
      EXPECT_EQ(screen.last_point(), reverse ? c.from : c.to);
    }
  }
}

TEST(Lines, ClippedToTheScreen) {
  Screen screen = graphics_screen();
  screen.line({-10, 50}, {400, 50});
  EXPECT_EQ(set_pixels(screen).size(), 320u);
  screen.line({-5, -5}, {-1, 300});  // wholly off the screen
  EXPECT_EQ(set_pixels(screen).size(), 320u);
  EXPECT_EQ(screen.last_point(), (Point{-1, 300}));
  screen.clear_screen();
  screen.line({-30000, -30000}, {30000, 30000});
  EXPECT_EQ(set_pixels(screen).size(), 200u);  // the diagonal through (0,0)
  EXPECT_EQ(screen.pixel(0, 0), 3);
  EXPECT_EQ(screen.pixel(199, 199), 3);
}

TEST(Points, OffTheScreenDrawNothingAndMoveThePen) {
  Screen screen = graphics_screen();
  screen.set_point({16, -1});
  EXPECT_TRUE(set_pixels(screen).empty());
  EXPECT_EQ(screen.last_point(), (Point{16, -1}));
  screen.set_point({3, 4}, 7);  // colour numbers above 3 draw as 3
  EXPECT_EQ(screen.pixel(3, 4), 3);
  screen.set_point({3, 5}, 2);
  EXPECT_EQ(screen.drawing_colour(), 2);
}

TEST(Fill, StaysInsideOutlinesThatADiagonalHolds) {
  // A diamond of four sloped lines: the fill must not leak through the diagonal steps.
  Screen screen = graphics_screen();
  screen.line({50, 10}, {70, 30});
  screen.line_to({50, 50});
  screen.line_to({30, 30});
  screen.line_to({50, 10});
  screen.fill_region({50, 30}, 1, 3);
  EXPECT_EQ(screen.pixel(0, 0), 0);
  EXPECT_EQ(screen.pixel(50, 5), 0);
  EXPECT_EQ(screen.pixel(50, 30), 1);
  EXPECT_EQ(screen.pixel(50, 11), 1);
  int inside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) inside += screen.pixel(x, y) == 1;
  // Outside the diamond nothing is filled: every filled pixel lies between the strokes.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (screen.pixel(x, y) == 1) {
        EXPECT_LT(std::abs(x - 50) + std::abs(y - 30), 21) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 300);
  EXPECT_EQ(screen.drawing_colour(), 1);
  EXPECT_EQ(screen.last_point(), (Point{50, 30}));
}

TEST(Fill, FromTheBorderColourOrOffTheScreenFillsNothing) {
  Screen screen = graphics_screen();
  screen.line({0, 10}, {319, 10});
  screen.fill_region({5, 10}, 1, 3);
  EXPECT_TRUE(set_pixels(screen, 1).empty());
  screen.fill_region({-1, 50}, 1, 3);
  screen.fill_region({100, 200}, 1, 3);
  EXPECT_TRUE(set_pixels(screen, 1).empty());
  EXPECT_EQ(screen.last_point(), (Point{100, 200}));
  // The screen edges bound the fill like the border: above the line, 320 x 10 pixels.
  screen.fill_region({5, 5}, 2, 3);
  EXPECT_EQ(set_pixels(screen, 2).size(), 3200u);
}

TEST(Fill, AFullQueueStopsWithOutOfMemory) {
  // A comb of short vertical teeth makes many pending spans at once.
  Screen screen(8);
  screen.set_screen_mode(1);
  for (int x = 0; x < 320; x += 2)
    for (int y = 1; y < 200; y += 2) screen.set_point({x, y});
  expect_error(ErrorKind::OutOfMemory, [&] { screen.fill_region({1, 0}, 1, 3); });
}

TEST(Blocks, CaptureAndPutWithEveryAction) {
  Screen screen = graphics_screen();
  screen.set_point({10, 10}, 1);
  screen.set_point({11, 10}, 2);
  screen.set_point({12, 10}, 3);
  std::array<std::uint8_t, 22> store{};
  screen.capture_block({10, 10}, {14, 18}, store);
  EXPECT_EQ(screen.last_point(), (Point{14, 18}));
  EXPECT_EQ(store[0], 10);  // width in bits
  EXPECT_EQ(store[2], 9);   // height
  EXPECT_EQ(store[4], 0b01101100);
  std::array<std::uint8_t, 21> small{};
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.capture_block({10, 10}, {14, 18}, small); });

  struct Case {
    PutAction action;
    int under;  // the screen pixel beneath each of the block's first three pixels
    std::array<int, 4> after;  // over block pixels 1, 2, 3 and a background one
  };
  const Case cases[] = {
      {PutAction::Or, 1, {1, 3, 3, 1}},      {PutAction::And, 3, {1, 2, 3, 0}},
      {PutAction::Inverse, 0, {2, 1, 0, 3}}, {PutAction::Replace, 2, {1, 2, 3, 0}},
      {PutAction::Xor, 1, {0, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    Screen target = graphics_screen();
    for (int x = 100; x < 105; ++x)
      for (int y = 100; y < 109; ++y) target.set_point({x, y}, c.under);
    target.put_block({100, 100}, store, c.action);
    EXPECT_EQ(target.last_point(), (Point{100, 100}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(target.pixel(100 + i, 100), c.after[static_cast<std::size_t>(i)]) << int(c.action) << " " << i;
  }
}

TEST(Blocks, PutMustLieWhollyOnTheScreen) {
  Screen screen = graphics_screen();
  std::array<std::uint8_t, 22> block{};
  screen.capture_block({0, 0}, {4, 8}, block);
  screen.put_block({315, 191}, block, PutAction::Xor);
  for (Point p : {Point{316, 0}, Point{-1, 0}, Point{0, 192}, Point{0, -1}}) {
    expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.put_block(p, block, PutAction::Xor); });
  }
  // Xor twice restores; an all-background block changes nothing with Xor.
  screen.line({0, 0}, {10, 5});
  const auto before = screen.pixels();
  std::array<std::uint8_t, 22> shape{};
  screen.capture_block({0, 0}, {4, 8}, shape);
  screen.put_block({2, 1}, shape, PutAction::Xor);
  screen.put_block({2, 1}, shape, PutAction::Xor);
  screen.put_block({2, 1}, block, PutAction::Xor);
  EXPECT_EQ(screen.pixels(), before);
  screen.put_block({0, 0}, block, PutAction::Replace);
  EXPECT_EQ(screen.pixel(0, 0), 0);
}

TEST(Modes, SelectingTheModeInForceChangesNothing) {
  Screen screen = graphics_screen();
  screen.line({1, 1}, {20, 20}, 2);
  screen.locate(3, 4);
  screen.set_screen_mode(1);
  EXPECT_EQ(screen.pixel(1, 1), 2);
  EXPECT_EQ(screen.drawing_colour(), 2);
  EXPECT_EQ(screen.last_point(), (Point{20, 20}));
  EXPECT_EQ(screen.cursor_row(), 3);
  screen.clear_screen();
  EXPECT_EQ(screen.pixel(1, 1), 0);
  EXPECT_EQ(screen.drawing_colour(), 3);
  EXPECT_EQ(screen.last_point(), Screen::centre);
  screen.set_screen_mode(0);
  EXPECT_EQ(screen.text_columns(), 40);
  screen.set_text_width(80);
  EXPECT_EQ(screen.text_columns(), 80);
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.line({0, 0}, {1, 1}); });
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.set_point({0, 0}); });
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.fill_region({0, 0}, 1, 3); });
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.set_colors(256, 1); });
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.locate(26, 1); });
  expect_error(ErrorKind::IllegalFunctionCall, [&] { screen.locate(1, 81); });
  expect_error(ErrorKind::Overflow, [&] { (void)Screen::to_point(32768, 0); });
  EXPECT_EQ(Screen::to_point(32767.4L, -32768), (Point{32767, -32768}));
}

TEST(Text, PrintNumberTabsAndZones) {
  Screen screen = graphics_screen();
  screen.print_number(10, Separator::Semicolon);
  screen.print_number(-7, Separator::Semicolon);
  screen.print_number(0.5L, Separator::EndOfLine);
  EXPECT_EQ(screen.text_row(1), " 10 -7  .5");
  EXPECT_EQ(screen.cursor_row(), 2);

  screen.print_text("12345678901", Separator::Semicolon);  // cursor now in column 12
  screen.tab_to(10);
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 10);
  screen.print_text("", Separator::EndOfLine);
  screen.tab_to(11);
  EXPECT_EQ(screen.cursor_column(), 11);
  screen.tab_to(51);  // beyond the width: 51 mod 40, where the cursor already is
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 11);

  screen.clear_screen();
  screen.print_text("A", Separator::Comma);
  EXPECT_EQ(screen.cursor_column(), 15);
  screen.print_text("B", Separator::Comma);  // no room for another zone of 14 in 40 columns
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);

  screen.clear_screen();
  screen.print_text(std::string(39, '%'), Separator::Semicolon);
  EXPECT_EQ(screen.cursor_row(), 1);
  screen.print_text("AB", Separator::Semicolon);  // does not fit: starts the next row
  EXPECT_EQ(screen.text_row(2), "AB");
}

TEST(Text, CharactersReplaceTheirWholeCell) {
  Screen screen = graphics_screen();
  screen.line({0, 0}, {7, 7});
  screen.print_text(" ", Separator::Semicolon);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) EXPECT_EQ(screen.pixel(x, y), 0);
  screen.print_text("H", Separator::Semicolon);
  EXPECT_EQ(screen.text_at(1, 2), 'H');
  int ink = 0;
  for (int x = 8; x < 16; ++x)
    for (int y = 0; y < 8; ++y) ink += screen.pixel(x, y) == 3;
  EXPECT_GT(ink, 8);
}

// ---- the record of the words ----

// A label on a 5 x 9 cell at (40, 96), and what each way of drawing over or beside it
// leaves of it.
TEST(Words, TheScreenErasesALabelWhereItOverwritesItsPixels) {
  const ScreenArea cell{40, 96, 44, 104};
  std::array<std::uint8_t, 22> block{};
  graphics_screen().capture_block({0, 0}, {4, 8}, block);  // a blank 5 x 9 block
  struct Case {
    const char* what;
    std::function<void(Screen&)> draw;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a replacing put on the cell", [&](Screen& s) { s.put_block({40, 96}, block, PutAction::Replace); }, false},
      {"a replacing put over one corner", [&](Screen& s) { s.put_block({44, 104}, block, PutAction::Replace); }, false},
      {"an inverse put over it", [&](Screen& s) { s.put_block({38, 90}, block, PutAction::Inverse); }, false},
      {"a replacing put beside it", [&](Screen& s) { s.put_block({45, 96}, block, PutAction::Replace); }, true},
      {"an xor put on it", [&](Screen& s) { s.put_block({40, 96}, block, PutAction::Xor); }, true},
      {"an or and an and put on it",
       [&](Screen& s) {
         s.put_block({40, 96}, block, PutAction::Or);
         s.put_block({40, 96}, block, PutAction::And);
       },
       true},
      {"lines, points and a fill", [&](Screen& s) {
         s.line({0, 100}, {319, 100});
         s.set_point({42, 98}, 0);
         s.fill_region({42, 97}, 1, 3);
       }, true},
      {"a character printed over it",
       [&](Screen& s) {
         s.locate(13, 6);  // the cell of pixels (40..47, 96..103)
         s.print_text("A", Separator::Semicolon);
       },
       false},
      {"a character printed beside it",
       [&](Screen& s) {
         s.locate(13, 7);
         s.print_text("A", Separator::Semicolon);
       },
       true},
      {"a clear", [&](Screen& s) { s.clear_screen(); }, false},
      {"the text mode", [&](Screen& s) { s.set_screen_mode(0); }, false},
      {"the graphics mode again", [&](Screen& s) { s.set_screen_mode(1); }, true},
  };
  for (const Case& c : cases) {
    Screen screen = graphics_screen();
    screen.words().label(cell, "Q");
    const auto version = screen.version();
    c.draw(screen);
    EXPECT_EQ(screen.words().labels().size(), c.kept ? 1u : 0u) << c.what;
    if (!c.kept) {
      EXPECT_GT(screen.version(), version) << c.what;
    }
  }
}

TEST(Words, AScrollCarriesTheLabelsUpAndDropsThoseThatLeave) {
  Screen screen = graphics_screen();
  screen.words().label({0, 0, 4, 8}, "T");
  screen.words().label({40, 96, 44, 104}, "M");
  screen.locate(25, 1);
  screen.print_text("", Separator::EndOfLine);
  ASSERT_EQ(screen.words().labels().size(), 1u);
  EXPECT_EQ(screen.words().labels().front().area, (ScreenArea{40, 88, 44, 96}));
}

// A label of the same area replaces the last; a label or the prompt changes the screen's
// version without changing a pixel.
TEST(Words, LabelsAndThePromptChangeTheVersionAndNoPixel) {
  Screen screen = graphics_screen();
  const auto pixels = screen.pixels();
  auto version = screen.version();
  const auto changed = [&] {
    const bool grew = screen.version() > version;
    version = screen.version();
    return grew;
  };
  screen.words().label({8, 8, 12, 16}, "A");
  EXPECT_TRUE(changed());
  screen.words().label({8, 8, 12, 16}, LabelKind::Cursor, {});
  EXPECT_TRUE(changed());
  ASSERT_EQ(screen.words().labels().size(), 1u);
  EXPECT_EQ(screen.words().labels().front().kind, LabelKind::Cursor);
  screen.words().set_prompt(Prompt::YesOrNo);
  EXPECT_TRUE(changed());
  EXPECT_EQ(prompt_text(screen.words().prompt()).name, "yes or no");
  screen.words().set_prompt(Prompt::YesOrNo);
  screen.words().erase({100, 100, 120, 120});
  EXPECT_FALSE(changed());
  screen.clear_screen();
  EXPECT_EQ(screen.words().prompt(), Prompt::YesOrNo);  // the game's wait, not the picture
  EXPECT_EQ(screen.pixels(), pixels);
}

// ---- drawing strings ----

std::vector<Point> drawn(std::string_view commands, Point start = Screen::centre) {
  Screen screen = graphics_screen();
  screen.set_last_point(start);
  run_drawing_string(screen, commands);
  return sorted(set_pixels(screen));
}

TEST(DrawingStrings, CommandsDrawAndMoveThePen) {
  struct Case {
    std::string_view commands;
    std::vector<Point> pixels;
    Point pen;
  };
  const std::vector<Case> cases = {
      {"BM8,104;R4", {{8, 104}, {9, 104}, {10, 104}, {11, 104}, {12, 104}}, {12, 104}},
      {"U", {{160, 99}, {160, 100}}, {160, 99}},
      {"R0", {{160, 100}}, {160, 100}},
      {"BL-3", {}, {163, 100}},
      {"BR7", {}, {167, 100}},
      {"NE2", {{160, 100}, {161, 99}, {162, 98}}, {160, 100}},
      {"BF1G1", {{160, 102}, {161, 101}}, {160, 102}},
      {"BH2", {}, {158, 98}},
      {"BM+5,-5", {}, {165, 95}},
      {"BM-5,+5", {}, {155, 105}},
      {"NBU4", {}, {160, 100}},
      {"BM10,10;BD12345", {}, {10, 12355}},  // a fifth digit as the last character
  };
  for (const Case& c : cases) {
    Screen screen = graphics_screen();
    run_drawing_string(screen, c.commands);
    EXPECT_EQ(sorted(set_pixels(screen)), sorted(c.pixels)) << c.commands;
    EXPECT_EQ(screen.last_point(), c.pen) << c.commands;
  }
}

TEST(DrawingStrings, SpellingsOfTheSameThing) {
  EXPECT_EQ(drawn("R4;U4"), drawn("R4U4"));
  EXPECT_EQ(drawn("r4 u 4"), drawn("R4U4"));
  EXPECT_EQ(drawn("R 1 2"), drawn("R12"));
  EXPECT_EQ(drawn("L-3"), drawn("R3"));
  EXPECT_EQ(drawn("BNU4"), drawn(""));
  EXPECT_EQ(drawn("U;"), drawn("U1"));
}

TEST(DrawingStrings, GlyphShapesAndLinesThatFollow) {
  Screen screen = graphics_screen();
  run_drawing_string(screen, "BM8,104;U8R4D8U4L4");
  EXPECT_EQ(screen.last_point(), (Point{8, 100}));
  EXPECT_EQ(screen_rows(screen, 8, 96, 5, 9),
            (std::vector<std::string>{"#####", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"}));
  screen.line_to({0, 100});  // continues from the drawing string's last position
  EXPECT_EQ(screen.pixel(0, 100), 3);
  EXPECT_EQ(screen.pixel(4, 100), 3);

  Screen q = graphics_screen();
  run_drawing_string(q, "BM8,104;U8R4D8NH3L4");
  EXPECT_EQ(q.last_point(), (Point{8, 104}));
  EXPECT_EQ(q.pixel(9, 101), 3);
  EXPECT_EQ(q.pixel(11, 103), 3);
}

TEST(DrawingStrings, ErrorsKeepWhatWasDrawn) {
  struct Case {
    std::string_view commands;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"R4Q", ErrorKind::IllegalFunctionCall},   {"R4;;", ErrorKind::IllegalFunctionCall},
      {"R4,", ErrorKind::IllegalFunctionCall},   {"R4M", ErrorKind::IllegalFunctionCall},
      {"R4M10", ErrorKind::IllegalFunctionCall}, {"R4M10;5", ErrorKind::IllegalFunctionCall},
      {"R4U-", ErrorKind::IllegalFunctionCall},  {"R4U+", ErrorKind::IllegalFunctionCall},
      {"R4U12345U", ErrorKind::IllegalFunctionCall}, {"R4U123456", ErrorKind::IllegalFunctionCall},
      {"R4A1", ErrorKind::IllegalFunctionCall},  {"R4X", ErrorKind::IllegalFunctionCall},
      {"R4BM9999,0BM+9999,0BM+9999,0BM+9999,0", ErrorKind::Overflow},    {"R4BM99999", ErrorKind::IllegalFunctionCall},
      {"R4BM0,0BM-9999,0BM-9999,0BM-9999,0BM-9999,0", ErrorKind::Overflow},
  };
  for (const Case& c : cases) {
    Screen screen = graphics_screen();
    expect_error(c.kind, [&] { run_drawing_string(screen, c.commands); });
    EXPECT_EQ(screen.pixel(164, 100), 3) << c.commands;  // R4 stays
  }
  Screen text;
  expect_error(ErrorKind::IllegalFunctionCall, [&] { run_drawing_string(text, ""); });
}

// A string read once into its moves and run from them does what the string does: the same
// pixels, the same pen, the same error after the same lines.
TEST(DrawingStrings, ReadOnceRunsTheSame) {
  const std::string_view strings[] = {
      "BM8,104;U8R4D8U4L4", "BM8,104;U8R4D8NH3L4", "r4 u 4", "BNU4", "L-3E2F+3G;H", "BM+5,-5R2BM-5,+5",
      "BM10,10;BD12345",    "R4Q",                 "R4;;",   "R4M",  "R4M10;5",     "R4U12345U",
      "R4BM9999,0BM+9999,0BM+9999,0BM+9999,0",     "U30000U30000U30000", "NB",      "",
  };
  for (const std::string_view commands : strings) {
    const auto outcome = [&](bool read_once) {
      Screen screen = graphics_screen();
      screen.set_last_point({100, 100});
      std::string error = "none";
      try {
        if (read_once) {
          run_drawing_moves(screen, read_drawing_string(commands));
        } else {
          run_drawing_string(screen, commands);
        }
      } catch (const ServiceError& e) {
        error = e.what();
      }
      return std::make_tuple(set_pixels(screen), screen.last_point(), error);
    };
    EXPECT_EQ(outcome(true), outcome(false)) << commands;
  }
}

TEST(DrawingStrings, AfterAClearTheyStartFromTheCentre) {
  Screen screen = graphics_screen();
  screen.line({0, 0}, {10, 10});
  screen.clear_screen();
  run_drawing_string(screen, "R1");
  EXPECT_EQ(sorted(set_pixels(screen)), (std::vector<Point>{{160, 100}, {161, 100}}));
}

}  // namespace
}  // namespace kalvorinth
