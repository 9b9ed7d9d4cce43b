// SPDX-License-Identifier: MIT
#pragma once
// The game's own font: 5 x 9 glyph cells for the letters, a space, a cursor and a blank,
// drawn with drawing strings and captured as block images at start-up; and the answer
// line, which shows keys as glyphs and spells words with the same routine.

#include <array>
#include <cstdint>
#include <string_view>

#include "quiz/quiz_session.h"
#include "services/screen/screen.h"

namespace kalvorinth {

constexpr int glyph_width = 5;
constexpr int glyph_height = 9;
constexpr int glyph_advance = 8;
using GlyphCell = std::array<std::uint8_t, 22>;  // a 5 x 9 block image

struct GlyphSet {
  std::array<GlyphCell, 26> letters{};
  GlyphCell space{};
  GlyphCell cursor{};
  GlyphCell blank{};
};

// Draws each glyph in the glyph area (8,96)-(12,104), captures it and blanks the area.
GlyphSet build_glyph_set(Screen& screen);

// The answer line and the spelled words, on the pen position and texts of the session.
// Each cell put is labelled on the screen with its character (a space too, and the full
// stop's dot), the cursor cell as the cursor; a cell's label goes when a replacing put
// covers it.
class AnswerLine {
 public:
  // The rightmost column a cell of the answer line may reach: the upper-left panel ends there.
  static constexpr int answer_panel_right = 134;

  AnswerLine(Screen& screen, const GlyphSet& glyphs, QuizSession& session)
      : screen_(screen), glyphs_(glyphs), session_(session) {}

  // Shows key_text: a letter's glyph, a space, a full stop, or takes a character back
  // for Backspace; any other key changes nothing.
  void put_glyph_for_key();
  void erase_last_glyph();
  void put_full_stop();
  void spell_word(std::string_view word);

  // The cursor cell at the place of the next glyph, and its removal.
  void show_cursor();
  void hide_cursor();
  // False when key_text would move the cursor past the answer panel.
  bool fits_answer_panel() const;

 private:
  // Puts the cell at (x, pen_y) and labels it (but the blank, whose replacing put only
  // takes the label there away).
  void put_cell(const GlyphCell& cell, long double x, PutAction action, LabelKind kind = LabelKind::Text,
                std::string_view text = {});
  void set_dot(long double x, int colour);

  Screen& screen_;
  const GlyphSet& glyphs_;
  QuizSession& session_;
};

}  // namespace kalvorinth
