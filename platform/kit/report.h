// SPDX-License-Identifier: MIT
#pragma once
// What the program says on the terminal that started it: every message as one line that
// begins with the program's name, and at the end of a game the last text screen's words
// and the review of its tests.
// Every back-end reports through here.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/kit/screen_says.h"
#include "services/game_end.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// One line on err (standard error unless given): "kalvorinth: " and the message.
void report(std::string_view message);
void report(std::ostream& err, std::string_view message);

// The end's word, as the trace has it.
std::ostream& operator<<(std::ostream& out, GameEnd end);

enum class TextEcho : std::uint8_t { Print, Skip };

// A failure found at the end of a game (an output that could not be written) added to
// how it ended: a game that ended well becomes a failure, status 1 with the message; one
// that failed already keeps its status and gains the message.
// (In the header: the game loop notes failures in every build, the page's too, which
// takes none of the program's messages.)
inline void note_failure(GameOutcome& outcome, const std::string& message) {
  if (message.empty() || outcome.message == message) return;
  if (outcome.status == 0) {
    outcome = {GameEnd::Error, 1, message};
  } else {
    outcome.message += outcome.message.empty() ? message : "; " + message;
  }
}

// Writes the end of a game: when echo is Print, the final text screen (when the game ended
// in the text mode) and under it, after a blank line, the review of the game's tests (when
// there is one) to out; a failure's message to err as one line. Returns the program's exit
// status.
int report_game_end(const GameOutcome& outcome, const Screen& screen, TextEcho echo, std::string_view review,
                    std::ostream& out, std::ostream& err);

}  // namespace kalvorinth
