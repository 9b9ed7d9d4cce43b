// SPDX-License-Identifier: MIT
#include "quiz/glyphs.h"

#include "services/draw/drawing_string.h"
#include "services/numbers.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

constexpr Point glyph_area_top_left{8, 96};
constexpr Point glyph_area_bottom_right{12, 104};
constexpr Point blank_source_top_left{64, 96};
constexpr Point blank_source_bottom_right{68, 104};

// Lines that some letters add after their drawing string.
struct AddedLine {
  enum Kind { None, Line, LineTo } kind = None;
  Point from{}, to{};
};

struct LetterShape {
  std::string_view drawing;
  std::array<AddedLine, 3> added{};
};

constexpr std::array<LetterShape, 26> letter_shapes{{
    {"BM8,104;U8R4D8U4L4"},                                   // A
    {"BM8,104;U8R3D4L3R4D4L4"},                               // B
    {"BM8,104;U8R4D2BD4D2L4"},                                // C
    {"BM8,104;U8R2F2D4G2L2"},                                 // D
    {"BM8,104;R4L4U4NR3U4R4"},                                // E
    {"BM8,104;U4NR3U4R4"},                                    // F
    {"BM8,104;U8R4BD4NL2D4L4"},                               // G
    {"BM8,104;U8D4R4U4D8"},                                   // H
    {"BM8,104;R4L2U8L2R4"},                                   // I
    {"BM8,104;U4D4R4U8"},                                     // J
    {"BM8,104;U8BR4G4E2", {{{AddedLine::LineTo, {}, {12, 104}}}}},  // K
    {"BM8,104;NR4U8"},                                        // L
    {"BM8,104;U8R2ND3R2D8"},                                  // M
    {"BM8,104;U8", {{{AddedLine::Line, {8, 96}, {12, 104}}, {AddedLine::LineTo, {}, {12, 96}}}}},  // N
    {"BM8,104;U8R4D8L4"},                                     // O
    {"BM8,104;U8R4D4L4"},                                     // P
    {"BM8,104;U8R4D8NH3L4"},                                  // Q
    {"BM8,104;U8R4D4L4F4"},                                   // R
    {"BM8,104;NU1R4U4L4U4R4D1"},                              // S
    {"BM8,104;BR2U8L2R4"},                                    // T
    {"BM8,104;U8BR4D8L4"},                                    // U
    {"BM8,104;BU8D6F2E2U6"},                                  // V
    {"BM8,104;U8BR4D8L2NU2L2"},                               // W
    {"BM8,104;U2E4U2BL4D2F4D2"},                              // X
    {"BM8,104;BU8D2F2ND4E2U2"},                               // Y
    {"", {{{AddedLine::Line, {8, 96}, {12, 96}}, {AddedLine::LineTo, {}, {8, 104}},
           {AddedLine::LineTo, {}, {12, 104}}}}},             // Z: straight lines alone
}};

int glyph_index(char c) { return c - 'A'; }

// The letters' own texts, for their labels.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

GlyphSet build_glyph_set(Screen& screen) {
  GlyphSet set;
  screen.capture_block(blank_source_top_left, blank_source_bottom_right, set.blank);
  for (const LetterShape& shape : letter_shapes) {
    if (!shape.drawing.empty()) run_drawing_string(screen, shape.drawing);
    for (const AddedLine& added : shape.added) {
      if (added.kind == AddedLine::Line) screen.line(added.from, added.to);
      if (added.kind == AddedLine::LineTo) screen.line_to(added.to);
    }
    const auto index = static_cast<std::size_t>(&shape - letter_shapes.data());
    screen.capture_block(glyph_area_top_left, glyph_area_bottom_right, set.letters[index]);
    screen.put_block(glyph_area_top_left, set.blank, PutAction::Replace);
  }
  screen.capture_block(glyph_area_top_left, glyph_area_bottom_right, set.space);
  run_drawing_string(screen, "BM8,104;R4");
  screen.capture_block(glyph_area_top_left, glyph_area_bottom_right, set.cursor);
  screen.put_block(glyph_area_top_left, set.blank, PutAction::Replace);
  return set;
}

void AnswerLine::put_cell(const GlyphCell& cell, long double x, PutAction action, LabelKind kind,
                          std::string_view text) {
  const Point at = Screen::to_point(x, session_.pen_y);
  screen_.put_block(at, cell, action);
  if (&cell != &glyphs_.blank)
    screen_.words().label({at.x, at.y, at.x + glyph_width - 1, at.y + glyph_height - 1}, kind, text);
}

// The full stop's dot sits on the baseline and the row above it; it is labelled while it
// is drawn.
void AnswerLine::set_dot(long double x, int colour) {
  const long double r = static_cast<long double>(session_.pen_y) + glyph_height - 1;
  const Point bottom_left = Screen::to_point(x, r);
  screen_.set_point(bottom_left, colour);
  screen_.set_point(Screen::to_point(x, r - 1), colour);
  screen_.set_point(Screen::to_point(x + 1, r), colour);
  screen_.set_point(Screen::to_point(x + 1, r - 1), colour);
  const ScreenArea dot{bottom_left.x, bottom_left.y - 1, bottom_left.x + 1, bottom_left.y};
  if (colour == 0) {
    screen_.words().erase(dot);
  } else {
    screen_.words().label(dot, ".");
  }
}

void AnswerLine::show_cursor() {
  put_cell(glyphs_.cursor, static_cast<long double>(session_.pen_x) + glyph_advance, PutAction::Replace,
           LabelKind::Cursor);
}

// The blank's replacing put takes the cursor's label with it.
void AnswerLine::hide_cursor() {
  put_cell(glyphs_.blank, static_cast<long double>(session_.pen_x) + glyph_advance, PutAction::Replace);
}

bool AnswerLine::fits_answer_panel() const {
  const std::string& key = session_.key_text;
  long double advance = 0;
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || key[0] == ' ')) advance = glyph_advance;
  if (key == ".") advance = glyph_advance - 2;
  const long double cursor_right =
      static_cast<long double>(session_.pen_x) + advance + glyph_advance + glyph_width - 1;
  return cursor_right <= answer_panel_right;
}

void AnswerLine::put_glyph_for_key() {
  session_.pen_x = store(static_cast<long double>(session_.pen_x) + glyph_advance);
  const std::string& key = session_.key_text;
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
    const auto index = static_cast<std::size_t>(glyph_index(key[0]));
    put_cell(glyphs_.letters[index], session_.pen_x, PutAction::Xor, LabelKind::Text, {alphabet.data() + index, 1});
    session_.answer_text += key;
  } else if (key == ".") {
    put_full_stop();
  } else if (key == " ") {
    put_cell(glyphs_.space, session_.pen_x, PutAction::Xor, LabelKind::Text, " ");
    session_.answer_text += ' ';
  } else if (key == "\b") {
    erase_last_glyph();
  } else {
    session_.pen_x = store(static_cast<long double>(session_.pen_x) - glyph_advance);
  }
}

void AnswerLine::erase_last_glyph() {
  session_.pen_x = store(static_cast<long double>(session_.pen_x) - glyph_advance);
  if (session_.answer_text.empty()) return;
  const char last = session_.answer_text.back();
  session_.answer_text.pop_back();
  if (last == '.') {
    // Taking back a full stop clears its dot and puts the pen back where it stood before
    // the full stop, so the line shows exactly the answer that will be judged and the
    // pen never drifts off the 8-pixel grid.
    set_dot(static_cast<long double>(session_.pen_x) + 4, 0);
    session_.pen_x = store(static_cast<long double>(session_.pen_x) - (glyph_advance - 2));
  } else {
    session_.pen_x = store(static_cast<long double>(session_.pen_x) - glyph_advance);
  }
}

void AnswerLine::put_full_stop() {
  session_.pen_x = store(static_cast<long double>(session_.pen_x) + 2);
  set_dot(session_.pen_x, Screen::foreground);
  session_.pen_x = store(static_cast<long double>(session_.pen_x) - 4);
  session_.answer_text += '.';
}

void AnswerLine::spell_word(std::string_view word) {
  const std::size_t n = word.size();
  for (std::size_t j = 0; j < n; ++j) {
    session_.key_text = std::string(1, word[j]);
    put_glyph_for_key();
  }
}

}  // namespace kalvorinth
