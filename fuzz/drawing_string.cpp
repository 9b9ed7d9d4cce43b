// SPDX-License-Identifier: MIT
// Fuzz target: the drawing-string interpreter on the graphics screen. Any text either
// runs to its end or stops with "Illegal function call" or "Overflow"; lines drawn before
// the fault stay. Letters of either case and blanks between characters change nothing,
// and a text cut before a command letter draws what its two halves draw one after the
// other (the input's first '|' marks the cut). The text read once into its moves and run
// from those draws exactly what the text draws, fault included.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "fuzz/check.h"
#include "services/draw/drawing_string.h"
#include "services/error.h"
#include "services/screen/screen.h"

namespace kalvorinth::fuzz {
namespace {

struct Outcome {
  std::optional<ErrorKind> error;
  Point pen;
};

const Screen& graphics_screen() {
  static const Screen base = [] {
    Screen s;
    s.set_screen_mode(1);
    return s;
  }();
  return base;
}

enum class Form { Text, ReadOnce };

Outcome run(Screen& screen, std::string_view text, Form form = Form::Text) {
  Outcome outcome;
  try {
    if (form == Form::Text) {
      run_drawing_string(screen, text);
    } else {
      run_drawing_moves(screen, read_drawing_string(text));
    }
  } catch (const ServiceError& error) {
    outcome.error = error.kind();
    require(error.kind() == ErrorKind::IllegalFunctionCall || error.kind() == ErrorKind::Overflow,
            "a drawing string raised an error other than Illegal function call or Overflow");
    require(std::string_view(error.what()) == error_message(error.kind()), "the error's message is not its kind's");
  }
  outcome.pen = screen.last_point();
  return outcome;
}

void require_same(const Screen& a, const Outcome& oa, const Screen& b, const Outcome& ob, std::string_view what) {
  require(oa.error == ob.error, what);
  require(oa.pen == ob.pen, what);
  require(a.pixels() == b.pixels(), what);
}

// Only the drawing colour, 3, is ever drawn, the pen stays a 16-bit point, the text
// cells are untouched and the screen still takes a line from the pen.
void require_sound(Screen& screen, const Outcome& outcome) {
  for (std::uint8_t p : screen.pixels()) require(p == 0 || p == 3, "a pixel of a colour other than 0 or 3");
  require(outcome.pen.x >= INT16_MIN && outcome.pen.x <= INT16_MAX && outcome.pen.y >= INT16_MIN &&
              outcome.pen.y <= INT16_MAX,
          "the pen left the 16-bit range");
  for (int row = 1; row <= Screen::text_rows; ++row) require(screen.text_row(row).empty(), "a text cell changed");
  require(screen.drawing_colour() == 3, "the drawing colour changed");
  screen.line_to({160, 100});
}

// Whether running `before` and then `after` must equal running them as one text: the
// first half ends cleanly (no prefix letter left waiting, no number that a following
// letter would make too long) and the second half begins with a command letter.
bool cut_is_clean(std::string_view before, std::string_view after) {
  const std::string_view b = trim_blanks(before);
  const std::string_view a = trim_blanks(after);
  if (a.empty() || !is_letter(a.front())) return false;
  if (!b.empty()) {
    const char last = b.back();
    if (last == 'B' || last == 'b' || last == 'N' || last == 'n') return false;
  }
  int trailing_digits = 0;
  for (auto it = b.rbegin(); it != b.rend() && (is_digit(*it) || is_blank(*it)); ++it)
    if (is_digit(*it)) ++trailing_digits;
  return trailing_digits < 5;
}

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth;
  using namespace kalvorinth::fuzz;
  const SplitText text = split_at_bar(std::string_view(reinterpret_cast<const char*>(data), size));

  auto whole = std::make_unique<Screen>(graphics_screen());
  const Outcome whole_outcome = run(*whole, text.whole);

  auto read_once = std::make_unique<Screen>(graphics_screen());
  const Outcome read_once_outcome = run(*read_once, text.whole, Form::ReadOnce);
  require_same(*whole, whole_outcome, *read_once, read_once_outcome, "the text read once into moves drew differently");

  auto swapped = std::make_unique<Screen>(graphics_screen());
  const Outcome swapped_outcome = run(*swapped, swap_case(text.whole));
  require_same(*whole, whole_outcome, *swapped, swapped_outcome, "the case of the letters changed the drawing");

  auto spread = std::make_unique<Screen>(graphics_screen());
  const Outcome spread_outcome = run(*spread, spread_blanks(text.whole));
  require_same(*whole, whole_outcome, *spread, spread_outcome, "blanks between the characters changed the drawing");

  if (text.split) {
    auto halves = std::make_unique<Screen>(graphics_screen());
    const Outcome first = run(*halves, text.before);
    if (!first.error && cut_is_clean(text.before, text.after)) {
      const Outcome second = run(*halves, text.after);
      require_same(*whole, whole_outcome, *halves, second,
                   "a text drew differently from its two halves run one after the other");
    }
  }
  require_sound(*whole, whole_outcome);
  return 0;
}
