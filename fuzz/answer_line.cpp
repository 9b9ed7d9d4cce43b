// SPDX-License-Identifier: MIT
// Fuzz target: the key handling of the answer line, as the answer loop drives it. Input
// bytes are keys: a byte of 0 and the byte after it form an extended key (its scan code),
// every other byte is a character key; Enter and Esc end an answer and start the next.
// For any keys, every put stays on the screen and inside the answer panel, the pen is
// where the accepted characters put it, and the panel shows exactly the accepted
// characters with the cursor after them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "quiz/glyphs.h"
#include "quiz/map_screen.h"
#include "quiz/quiz_session.h"
#include "services/error.h"
#include "services/input/input.h"
#include "services/screen/screen.h"

namespace kalvorinth::fuzz {
namespace {

// The inside of the upper-left panel under the map, where the answer line lives.
constexpr int panel_left = 1;
constexpr int panel_right = AnswerLine::answer_panel_right;
constexpr int panel_top = 143;
constexpr int panel_bottom = 165;
constexpr float start_x = 8;
constexpr float start_y = 152;

struct Setup {
  Screen question;  // the question screen before the first key
  GlyphSet glyphs;
};

const Setup& setup() {
  static const Setup s = [] {
    Setup made;
    made.question.set_screen_mode(1);
    made.glyphs = build_glyph_set(made.question);
    made.question.clear_screen();
    draw_map_screen(made.question, 1);
    return made;
  }();
  return s;
}

bool in_panel(int x, int y) { return x >= panel_left && x <= panel_right && y >= panel_top && y <= panel_bottom; }

float expected_pen(const std::string& answer) {
  float x = start_x;
  for (char c : answer) x += c == '.' ? 6 : 8;
  return x;
}

class Checker {
 public:
  Checker() : screen_(setup().question), expected_(setup().question), line_(screen_, setup().glyphs, session_) {
    start_answer();
  }

  void key(const KeyText& key) {
    // The answer loop of the quiz: the cursor, the key, the cursor taken away, then the
    // key shown unless it would leave the panel.
    guarded([&] { line_.show_cursor(); });
    require_shows_answer();
    session_.key_text = to_upper(key);
    if (session_.key_text == "\x1b" || session_.key_text == "\r") {
      guarded([&] { line_.hide_cursor(); });
      start_answer();
      return;
    }
    guarded([&] { line_.hide_cursor(); });
    if (line_.fits_answer_panel()) guarded([&] { line_.put_glyph_for_key(); });
    require_pen();
  }

  void finish() {
    guarded([&] { line_.show_cursor(); });
    require_shows_answer();
  }

 private:
  template <typename F>
  void guarded(F step) {
    try {
      step();
    } catch (const ServiceError& error) {
      finding(std::string("the answer line raised ") + error.what());
    }
  }

  void start_answer() {
    screen_ = setup().question;
    session_ = QuizSession{};
    session_.pen_x = start_x;
    session_.pen_y = start_y;
  }

  void require_pen() {
    for (char c : session_.answer_text)
      require((c >= 'A' && c <= 'Z') || c == ' ' || c == '.', "the answer holds a character it cannot show");
    require(session_.pen_y == start_y, "the pen left its row");
    require(session_.pen_x == expected_pen(session_.answer_text), "the pen is not where the answer puts it");
    const float cursor_left = session_.pen_x + 8;
    require(cursor_left >= panel_left && cursor_left + 4 <= panel_right, "the cursor cell leaves the panel");
  }

  // The screen equals the question screen with the answer spelled afresh and the cursor
  // after it: nothing outside the panel changed and no pixel of an old glyph is left.
  void require_shows_answer() {
    expected_ = setup().question;
    QuizSession fresh;
    fresh.pen_x = start_x;
    fresh.pen_y = start_y;
    AnswerLine spelled(expected_, setup().glyphs, fresh);
    guarded([&] {
      spelled.spell_word(session_.answer_text);
      spelled.show_cursor();
    });
    if (screen_.pixels() == expected_.pixels()) return;
    for (int y = 0; y < Screen::height; ++y) {
      for (int x = 0; x < Screen::width; ++x) {
        if (screen_.pixel(x, y) == expected_.pixel(x, y)) continue;
        finding(in_panel(x, y) ? "the answer panel shows something other than the answer"
                               : "the answer line drew outside its panel");
      }
    }
  }

  Screen screen_;
  Screen expected_;
  QuizSession session_;
  AnswerLine line_;
};

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth;
  auto checker = std::make_unique<fuzz::Checker>();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      checker->key(KeyText{'\0', static_cast<char>(data[++i])});
    } else {
      checker->key(KeyText(1, static_cast<char>(data[i])));
    }
  }
  checker->finish();
  return 0;
}
