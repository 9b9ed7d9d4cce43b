// SPDX-License-Identifier: MIT
#pragma once
// The end of a game as it reaches the terminal that started the program: the last text
// screen's words, and a failure's message. Every back-end ends the same way.

#include <cstdint>
#include <ostream>
#include <string>

#include "quiz/program.h"
#include "services/screen/screen.h"

namespace kalvorinth {

enum class TextEcho : std::uint8_t { Print, Skip };

// The text screen, rows 1 to the last that holds anything, each without its trailing
// blanks and ended by a line feed, as UTF-8; control codes show as blanks.
std::string text_screen_utf8(const Screen& screen);

// A failure found at the end of a game (an output that could not be written) added to
// how it ended: a game that ended well becomes a failure, status 1 with the message; one
// that failed already keeps its status and gains the message.
void note_failure(GameOutcome& outcome, const std::string& message);

// Writes the end of a game: the final text screen (when the game ended in the text mode
// and echo is Print) to out, and a failure's message to err as one line. Returns the
// program's exit status.
int report_game_end(const GameOutcome& outcome, const Screen& screen, TextEcho echo, std::ostream& out,
                    std::ostream& err);

}  // namespace kalvorinth
