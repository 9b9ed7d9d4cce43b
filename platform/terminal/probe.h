// SPDX-License-Identifier: MIT
#pragma once
// What the terminal can show, found by asking it: whether it draws sixel or kitty images,
// the size of its cells in pixels and the largest sixel image it takes. Every terminal
// answers the device-attributes question, and it is asked last, so its answer means all
// answers are in; a terminal that answers nothing is given up on after a wait. Every
// number the terminal (or the kernel on its behalf) reports is believed only within a
// plausible range: a lying terminal gets a small picture, never a huge one.

#include <string_view>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/forms.h"

namespace kalvorinth {

struct TerminalAnswers {
  bool answered = false;  // the device attributes came
  bool sixel = false;
  bool kitty = false;
  int cell_width = 0;  // pixels of one cell, 0 when not told (or not believed)
  int cell_height = 0;
  int text_width = 0;  // pixels of the whole text area, 0 when not told
  int text_height = 0;
  int sixel_width = 0;  // the largest sixel image, 0 when not told
  int sixel_height = 0;
  friend constexpr bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// The plausible ranges. A cell is at least this many pixels each way (a smaller one would
// cut a picture into a great many tiles) and at most this many (a large font on a large
// screen is under a hundred); a terminal has at most this many columns and rows. (The
// picture's own bounds are the painter's: painter.h.)
constexpr int least_cell_pixels = 4;
constexpr int most_cell_pixels = 400;
constexpr int most_cells = 4096;

// The terminal's size as the kernel reports it, within the ranges: columns and rows at
// most most_cells (none: 80 x 24), a size in pixels only where its cells are plausible.
TerminalSize plausible_size(int columns, int rows, int pixel_width, int pixel_height);

// The multiplexer the game runs in, which answers for the terminal around it.
enum class Multiplexer : std::uint8_t { None, Tmux, Screen };
Multiplexer multiplexer_of(EnvironmentLookup lookup);

// A kitty image query, the largest sixel image, the cell and text-area sizes in pixels,
// then the device attributes.
constexpr std::string_view all_questions =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[16t\x1b[14t\x1b[c";
// The same for kitty, which shows no sixel images and reports the sixel-size question as
// an error in its log: it is left out.
constexpr std::string_view kitty_questions = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[c";
// The questions for this terminal, empty where none is worth asking. The Linux console
// shows no images and prints what it does not understand. kitty, known by its name (TERM,
// or the window it gives every program it starts), is not asked the size of sixel images.
// tmux answers the device attributes itself (and where it draws sixel images, says so);
// it takes the kitty query for a pane title, so that is left out (images sent past tmux
// would not survive its redraws, so its passthrough is not used). screen shows no images
// and takes the kitty query for its status line: it is not asked.
std::string_view questions_for(EnvironmentLookup lookup);

// The questions asked again when the terminal changes size, of those it was asked at
// start: the largest sixel image (xterm's follows its window) and the size of a cell, for
// a terminal that shows pixels; empty for any other. kitty, known by its name or its
// answer, is not asked the size of sixel images.
std::string_view questions_on_resize(std::string_view asked, const TerminalAnswers& answers);

// How long the terminal is given to answer: the wait before the first frame (the device
// attributes end it at once), and the wait for the rest of an answer that came in two
// pieces. An answer that comes later still is read (and never taken for keys).
constexpr int answer_wait_ms = 1000;

// Reads one sequence the terminal sent: a control sequence (its parameters, the bytes
// between "ESC [" and the final byte, and the final) or kitty's answer (the text between
// "ESC _" and its end). True when it is an answer, which is never a key; the answers to
// the questions above are noted, each within its range.
bool read_control_answer(std::string_view parameters, char final, TerminalAnswers& answers);
void read_string_answer(std::string_view text, TerminalAnswers& answers);

// What the answers say the terminal can show, in a terminal of this size (a cell's size
// from the text area's where only that was told).
void learn_abilities(const TerminalAnswers& answers, TerminalSize size, TerminalAbilities& abilities);

// Whether the terminal draws the octants itself (they are too new for most fonts).
bool draws_octants(EnvironmentLookup lookup);

}  // namespace kalvorinth
