// SPDX-License-Identifier: MIT
#include "tests/support/screens.h"

#include "quiz/glyphs.h"
#include "quiz/map_screen.h"
#include "quiz/quiz_session.h"

namespace kalvorinth {

const RegionTable& regions() {
  static const RegionTable table = [] {
    RegionTable loaded;
    load_region_table(loaded);
    return loaded;
  }();
  return table;
}

Screen question_screen(int region) {
  Screen screen;
  screen.set_screen_mode(1);
  screen.set_colors(0, 1);
  draw_map_screen(screen, 1);
  fill_map_region(screen, regions(), region, 1);
  return screen;
}

Screen spelled(Screen screen, Spot spot, std::string_view word, Cursor cursor) {
  static const GlyphSet glyphs = [] {
    Screen scratch;
    scratch.set_screen_mode(1);
    return build_glyph_set(scratch);
  }();
  QuizSession session;
  const bool left = spot == Spot::Answer || spot == Spot::LowerLeft;
  const bool upper = spot == Spot::Answer || spot == Spot::Verdict;
  session.pen_x = left ? 8 : 135;
  session.pen_y = upper ? 152 : 172;
  AnswerLine line(screen, glyphs, session);
  line.spell_word(word);
  if (cursor == Cursor::Shown) line.show_cursor();
  return screen;
}

std::array<Rgb, 4> game_colours() {
  Screen screen;
  screen.set_screen_mode(1);
  screen.set_colors(0, 1);
  return {colour_rgb(screen, 0), colour_rgb(screen, 1), colour_rgb(screen, 2), colour_rgb(screen, 3)};
}

}  // namespace kalvorinth
