// SPDX-License-Identifier: MIT
#include "platform/kit/report.h"

#include <iostream>

namespace kalvorinth {

void report(std::string_view message) { report(std::cerr, message); }

void report(std::ostream& err, std::string_view message) { err << "kalvorinth: " << message << "\n"; }

std::ostream& operator<<(std::ostream& out, GameEnd end) { return out << game_end_word(end); }

int report_game_end(const GameOutcome& outcome, const Screen& screen, TextEcho echo, std::string_view review,
                    std::ostream& out, std::ostream& err) {
  if (echo == TextEcho::Print) {
    const std::string text = screen.mode() == ScreenMode::Text ? text_screen_utf8(screen) : "";
    out << text << (text.empty() || review.empty() ? "" : "\n") << review << std::flush;
  }
  if (outcome.status != 0 && !outcome.message.empty()) report(err, outcome.message);
  return outcome.status;
}

}  // namespace kalvorinth
