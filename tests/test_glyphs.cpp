// SPDX-License-Identifier: MIT
// The glyph font and the answer line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/kit/screen_says.h"
#include "quiz/glyphs.h"
#include "quiz/map_screen.h"
#include "screen_rows.h"

namespace kalvorinth {
namespace {

// The cells as they must come out of the build: nine rows from the top to the baseline.
const std::map<char, std::vector<std::string>> expected_cells = {
    {'A', {"#####", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#..#.", "#..#.", "#..#.", "#####", "#...#", "#...#", "#...#", "#####"}},
    {'C', {"#####", "#...#", "#...#", "#....", "#....", "#....", "#...#", "#...#", "#####"}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#...."}},
    {'G', {"#####", "#....", "#....", "#....", "#.###", "#...#", "#...#", "#...#", "#####"}},
    {'H', {"#...#", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"....#", "....#", "....#", "....#", "#...#", "#...#", "#...#", "#...#", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##.#.", "#..#.", "#..#.", "#...#", "#...#", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#####", "#.#.#", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#.#.#", "#..##", "#..##", "#...#", "#...#"}},
    {'O', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},
    {'P', {"#####", "#...#", "#...#", "#...#", "#####", "#....", "#....", "#....", "#...."}},
    {'Q', {"#####", "#...#", "#...#", "#...#", "#...#", "##..#", "#.#.#", "#..##", "#####"}},
    {'R', {"#####", "#...#", "#...#", "#...#", "#####", "##...", "#.#..", "#..#.", "#...#"}},
    {'S', {"#####", "#...#", "#....", "#....", "#####", "....#", "....#", "#...#", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#####"}},
    {'X', {"#...#", "#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "...#.", "..#..", "..#..", ".#...", ".#...", "#####"}},
};

const std::vector<std::string> empty_cell(9, ".....");
const std::vector<std::string> cursor_cell = {".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"};

std::vector<std::string> cell_rows(const GlyphCell& cell) {
  Screen screen = graphics_screen();
  screen.put_block({0, 0}, cell, PutAction::Replace);
  return screen_rows(screen, 0, 0, 5, 9);
}

TEST(GlyphSet, BuiltCellsEqualTheTable) {
  Screen screen = graphics_screen();
  const GlyphSet set = build_glyph_set(screen);
  for (const auto& [letter, rows] : expected_cells) EXPECT_EQ(cell_rows(set.letters[letter - 'A']), rows) << letter;
  EXPECT_EQ(cell_rows(set.space), empty_cell);
  EXPECT_EQ(cell_rows(set.blank), empty_cell);
  EXPECT_EQ(cell_rows(set.cursor), cursor_cell);
  EXPECT_TRUE(set_pixels(screen).empty());  // the glyph area is blank again
}

class AnswerLineTest : public ::testing::Test {
 protected:
  AnswerLineTest() : screen(graphics_screen()), glyphs(build_glyph_set(screen)), line(screen, glyphs, session) {
    session.pen_x = 8;
    session.pen_y = 152;
  }
  // Applies keys as the answer loop does: cursor off, the key, cursor on again.
  void type(std::initializer_list<std::string> keys) {
    line.show_cursor();
    for (const std::string& key : keys) {
      session.key_text = key;
      line.hide_cursor();
      if (line.fits_answer_panel()) line.put_glyph_for_key();
      line.show_cursor();
    }
  }
  std::vector<std::string> cells(int x, int count) const { return screen_rows(screen, x, 152, count * 8, 9); }

  Screen screen;
  QuizSession session;
  GlyphSet glyphs;
  AnswerLine line;
};

TEST_F(AnswerLineTest, BackspaceOnAnEmptyLineChangesNothing) {
  type({"\b"});
  EXPECT_EQ(session.pen_x, 8);
  EXPECT_EQ(session.answer_text, "");
  EXPECT_EQ(cell_rows(glyphs.cursor), screen_rows(screen, 16, 152, 5, 9));
}

TEST_F(AnswerLineTest, BackspaceTakesBackTheLastLetter) {
  type({"A", "B", "\b"});
  EXPECT_EQ(session.answer_text, "A");
  EXPECT_EQ(session.pen_x, 16);
  EXPECT_EQ(screen_rows(screen, 24, 152, 5, 9), cursor_cell);  // the cursor covers where B was
}

TEST_F(AnswerLineTest, SpacesAndUnknownKeys) {
  type({"A", " "});
  EXPECT_EQ(session.answer_text, "A ");
  EXPECT_EQ(session.pen_x, 24);
  for (const char* key : {"1", "-", "'", "\t", "\x1b", "a"}) {
    type({key});
    EXPECT_EQ(session.pen_x, 24) << key;
  }
  type({std::string("\0H", 2)});  // an arrow key
  EXPECT_EQ(session.answer_text, "A ");
  EXPECT_EQ(session.pen_x, 24);
}

TEST_F(AnswerLineTest, FullStopAndBackspaceOverIt) {
  type({"A", "."});
  EXPECT_EQ(session.answer_text, "A.");
  EXPECT_EQ(session.pen_x, 22);
  // The dot on the baseline and the row above, two columns after the glyph's cell.
  EXPECT_EQ(screen.pixel(26, 160), 3);
  EXPECT_EQ(screen.pixel(27, 159), 3);
  EXPECT_EQ(screen.pixel(26, 158), 0);
  type({"\b"});
  EXPECT_EQ(session.answer_text, "A");
  EXPECT_EQ(session.pen_x, 16);  // back on the 8-pixel grid
  for (Point p : {Point{26, 160}, Point{26, 159}, Point{27, 160}, Point{27, 159}}) {
    const bool under_cursor = p.x >= 24 && p.x <= 28 && p.y == 160;
    EXPECT_EQ(screen.pixel(p.x, p.y), under_cursor ? 3 : 0) << p.x << "," << p.y;
  }
  // Many full stops and Backspaces leave the pen where it began.
  for (int i = 0; i < 40; ++i) type({".", "\b"});
  EXPECT_EQ(session.pen_x, 16);
  EXPECT_EQ(session.answer_text, "A");
  type({"B"});
  EXPECT_EQ(cells(24, 1)[0].substr(0, 5), "####.");
}

TEST_F(AnswerLineTest, TheLineEndsAtThePanel) {
  type({"S", "A", "L", "T", " ", "L", "A", "K", "E", " ", "C", "I", "T", "Y"});
  EXPECT_EQ(session.answer_text, "SALT LAKE CITY");
  EXPECT_EQ(session.pen_x, 120);
  type({"X", " ", "."});  // a letter or a space would put the cursor past x = 134
  EXPECT_EQ(session.answer_text, "SALT LAKE CITY");
  type({"\b", "."});
  EXPECT_EQ(session.answer_text, "SALT LAKE CIT.");
  EXPECT_EQ(session.pen_x, 118);
  for (int x = 135; x < 320; ++x)
    for (int y = 143; y < 166; ++y) ASSERT_EQ(screen.pixel(x, y), 0) << x << "," << y;
}

TEST_F(AnswerLineTest, SpellingAWord) {
  session.answer_text = "TYPED";
  session.pen_x = 135;
  line.spell_word("ST. PAUL");
  EXPECT_EQ(session.answer_text, "TYPEDST. PAUL");
  EXPECT_EQ(session.pen_x, 197);  // seven cells and a full stop of 6
  EXPECT_EQ(session.key_text, "L");
  EXPECT_EQ(screen_rows(screen, 143, 152, 5, 9), expected_cells.at('S'));
  EXPECT_EQ(screen_rows(screen, 173, 152, 5, 9), expected_cells.at('P'));
  // A single blank moves the pen and changes no pixel.
  const auto before = screen.pixels();
  session.pen_x = 135;
  session.pen_y = 172;
  line.spell_word(" ");
  EXPECT_EQ(session.pen_x, 143);
  EXPECT_EQ(screen.pixels(), before);
}

TEST_F(AnswerLineTest, GlyphsOverInkCombineByXor) {
  session.pen_x = 0;
  session.key_text = "O";
  line.put_glyph_for_key();
  session.pen_x = 0;
  session.key_text = "H";
  line.put_glyph_for_key();
  EXPECT_EQ(screen_rows(screen, 8, 152, 5, 9),
            (std::vector<std::string>{".###.", ".....", ".....", ".....", ".###.", ".....", ".....", ".....", ".###."}));
}

// Every label stands on the pixels it names, and every pixel of ink in the panels lies
// under a label.
void expect_labels_show_pixels(const Screen& screen, const GlyphSet& glyphs, const std::string& after) {
  const auto rows_of = [&](const ScreenArea& a) {
    return screen_rows(screen, a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1);
  };
  for (const ScreenLabel& label : screen.words().labels()) {
    std::vector<std::string> expected;
    if (label.kind == LabelKind::Cursor) {
      expected = cursor_cell;
    } else if (label.text == ".") {
      expected = {"##", "##"};
    } else if (label.text == " ") {
      expected = empty_cell;
    } else {
      ASSERT_EQ(label.text.size(), 1u) << after;
      expected = cell_rows(glyphs.letters[static_cast<std::size_t>(label.text[0] - 'A')]);
    }
    EXPECT_EQ(rows_of(label.area), expected) << "'" << label.text << "' after " << after;
  }
  for (const ScreenArea& panel : panel_areas) {
    for (int y = panel.top; y <= panel.bottom; ++y) {
      for (int x = panel.left; x <= panel.right; ++x) {
        if (screen.pixel(x, y) != 3) continue;
        const ScreenArea pixel{x, y, x, y};
        const auto& labels = screen.words().labels();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const ScreenLabel& l) { return l.area.contains(pixel); }))
            << x << "," << y << " after " << after;
      }
    }
  }
}

// The answer line's words follow its keys: at every step the labels show the pixels, and
// they read as the accepted characters with the cursor after them.
TEST_F(AnswerLineTest, TheLabelsFollowEveryKey) {
  const std::string arrow("\0H", 2);
  const std::vector<std::vector<std::string>> sequences = {
      {"\b"},
      {"A", "B", "\b"},
      {"A", " ", "B"},
      {"A", ".", "B"},
      {"A", ".", "\b", "B"},
      {".", ".", "\b"},
      {"1", "-", "'", "\t", arrow, "A"},
      {"S", "T", ".", " ", "P", "A", "U", "L", "\b", "\b", "\b", "\b", "\b"},
      {"S", "A", "L", "T", " ", "L", "A", "K", "E", " ", "C", "I", "T", "Y", "X", " ", "\b", "."},
      std::vector<std::string>(25, "."),  // the most cells the answer line holds: 19
  };
  for (const auto& keys : sequences) {
    screen.clear_screen();
    session = QuizSession{};
    session.pen_x = 8;
    session.pen_y = 152;
    std::string after;
    line.show_cursor();
    for (const std::string& key : keys) {
      // The answer loop's steps, looked at before the cursor comes back and after.
      session.key_text = key;
      line.hide_cursor();
      if (line.fits_answer_panel()) line.put_glyph_for_key();
      after += key == "\b" ? "<BS>" : key;
      expect_labels_show_pixels(screen, glyphs, after + ", the cursor away");
      line.show_cursor();
      expect_labels_show_pixels(screen, glyphs, after);
      const PanelWords words = panel_words(screen);
      EXPECT_EQ(words.answer, session.answer_text) << after;
      EXPECT_EQ(words.cursor, session.answer_text.size()) << after;
    }
  }
}

TEST_F(AnswerLineTest, SpelledWordsKeepTheirBlanksAndFullStops) {
  session.pen_x = 135;
  line.spell_word("ST. PAUL");
  session.pen_x = 135;
  session.pen_y = 172;
  line.spell_word(" ");
  expect_labels_show_pixels(screen, glyphs, "the words");
  const PanelWords words = panel_words(screen);
  EXPECT_EQ(words.verdict, "ST. PAUL");
  EXPECT_EQ(words.lower_right, " ");
  EXPECT_EQ(words.cursor, std::nullopt);
}

}  // namespace
}  // namespace kalvorinth
