// SPDX-License-Identifier: MIT
#pragma once
// What the screen says now, read from the Screen's record of its words (services/screen/
// screen_words.h) and its text grid, for the surfaces that give it in words: a terminal
// too small for the glyphs, a page's live region, a status line. Only what the game drew
// is read, so nothing stands here that the picture does not show: the name and the
// capital of the lit region appear only once the answer has been judged.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "quiz/map_screen.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The words of the question screen's four panels, each as its labels read left to right.
struct PanelWords {
  std::string answer;                 // the answer line as it stands, blanks and full stops included
  std::optional<std::size_t> cursor;  // the answer's characters before the cursor; nothing while it is hidden
  std::string verdict;                // "CORRECT" or "WRONG"
  std::string lower_left;             // the right answer, after a wrong one
  std::string lower_right;            // the region's other name (a lake's capital is one blank)
  friend bool operator==(const PanelWords&, const PanelWords&) = default;
};

struct ScreenSays {
  ScreenMode mode = ScreenMode::Text;
  std::string heading;                 // "NAME THE STATES", "NAME THE CAPITALS" or empty
  PanelWords panels;
  std::vector<std::string> text_rows;  // the text grid's rows as text_screen_utf8 gives them
  Prompt prompt = Prompt::None;
  friend bool operator==(const ScreenSays&, const ScreenSays&) = default;
};

// A run of words where the graphics screen shows it: the heading, or the words of a panel.
struct PlacedWords {
  std::optional<Panel> panel;         // nothing for the heading
  ScreenArea within;                  // the panel, or the heading's area
  ScreenArea covers;                  // the area its labels cover together
  std::string text;                   // its labels' texts, left to right
  std::optional<std::size_t> cursor;  // the characters before the cursor, where the cursor shows
  friend bool operator==(const PlacedWords&, const PlacedWords&) = default;
};

// The text screen, rows 1 to the last that holds anything, each without its trailing
// blanks and ended by a line feed, as UTF-8; control codes show as blanks.
std::string text_screen_utf8(const Screen& screen);
// The texts of the labels that lie wholly inside area, left to right.
std::string words_in(const Screen& screen, ScreenArea area);
// The heading, then each panel that holds a label, in the order of the panels.
std::vector<PlacedWords> placed_words(const Screen& screen);
PanelWords panel_words(const Screen& screen);
std::string heading_text(const Screen& screen);
// Rows 1 to the last that holds anything, without trailing blanks, as UTF-8.
std::vector<std::string> text_screen_rows(const Screen& screen);
ScreenSays screen_says(const Screen& screen);

// What the screen says as lines to be read: the heading, "Answer: " and the answer while
// the answer line shows, each other panel that holds words, the text rows that hold a
// letter or a digit (without their outer blanks), and what the prompt asks.
std::vector<std::string> said_lines(const ScreenSays& says);

}  // namespace kalvorinth
