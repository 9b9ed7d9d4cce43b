// SPDX-License-Identifier: MIT
#pragma once
// What the terminal can show, found by asking it: whether it draws sixel or kitty images,
// the size of its cells in pixels and the largest sixel image it takes. Every terminal
// answers the device-attributes question, and it is asked last, so its answer means all
// answers are in; a terminal that answers nothing is given up on after a short wait.

#include <string>
#include <string_view>

#include "platform/terminal/colours.h"

namespace kalvorinth {

struct TerminalAnswers {
  bool answered = false;  // the device attributes came
  bool sixel = false;
  bool kitty = false;
  int cell_width = 0;  // pixels of one cell, 0 when not told
  int cell_height = 0;
  int text_width = 0;  // pixels of the whole text area, 0 when not told
  int text_height = 0;
  int sixel_width = 0;  // the largest sixel image, 0 when not told
  int sixel_height = 0;
};

// A kitty image query, the largest sixel image, the cell and text-area sizes in pixels,
// then the device attributes.
constexpr std::string_view terminal_questions =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[16t\x1b[14t\x1b[c";
// How long to wait for the answers.
constexpr int answer_wait_ms = 300;

class AnswerReader {
 public:
  // Takes bytes read from the terminal. The answers are kept; anything else (keys typed
  // in the meantime) is appended to `rest`, in order.
  void feed(std::string_view bytes, std::string& rest);
  // The wait is over: an unfinished sequence goes to `rest` as it is.
  void finish(std::string& rest);
  bool done() const { return answers_.answered; }
  const TerminalAnswers& answers() const { return answers_; }

 private:
  // How many bytes from `at` make one item; 0 while it is unfinished.
  std::size_t take(std::size_t at, std::string& rest);

  std::string pending_;
  TerminalAnswers answers_;
};

// Whether asking is worth it: the Linux console shows no images and prints what it does
// not understand.
bool worth_asking(EnvironmentLookup lookup);
// Whether the terminal draws the octants itself (they are too new for most fonts).
bool draws_octants(EnvironmentLookup lookup);

}  // namespace kalvorinth
