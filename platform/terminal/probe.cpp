// SPDX-License-Identifier: MIT
#include "platform/terminal/probe.h"

#include <algorithm>

namespace kalvorinth {
namespace {

// The kitty query, the first of the questions.
constexpr std::string_view kitty_question = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
static_assert(all_questions.substr(0, kitty_question.size()) == kitty_question);
// kitty's questions are all the others but the size of sixel images.
constexpr std::string_view sixel_size_question = "\x1b[?2;1;0S";
static_assert(kitty_questions.substr(0, kitty_question.size()) == kitty_question &&
              all_questions.substr(kitty_question.size() + sixel_size_question.size()) ==
                  kitty_questions.substr(kitty_question.size()) &&
              all_questions.substr(kitty_question.size(), sixel_size_question.size()) == sixel_size_question);

// The largest area in pixels a terminal can plausibly have.
constexpr int most_area_pixels = most_cells * most_cell_pixels;

bool plausible_cell(int width, int height) {
  return width >= least_cell_pixels && width <= most_cell_pixels && height >= least_cell_pixels &&
         height <= most_cell_pixels;
}

// Parameter `index` (from 0) of a sequence's parameters, 0 where it is empty, -1 where
// there is none; numbers stop growing past the largest area.
int parameter(std::string_view parameters, int index) {
  std::size_t at = 0;
  for (int i = 0; i < index; ++i) {
    at = parameters.find(';', at);
    if (at == std::string_view::npos) return -1;
    ++at;
  }
  int value = 0;
  for (; at < parameters.size() && parameters[at] >= '0' && parameters[at] <= '9'; ++at)
    value = std::min(value * 10 + (parameters[at] - '0'), most_area_pixels + 1);
  return value;
}

std::string_view variable(EnvironmentLookup lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

TerminalSize plausible_size(int columns, int rows, int pixel_width, int pixel_height) {
  if (columns <= 0 || rows <= 0) return {80, 24, 0, 0};
  TerminalSize size{std::min(columns, most_cells), std::min(rows, most_cells), 0, 0};
  const int cell_width = pixel_width / columns, cell_height = pixel_height / rows;
  if (plausible_cell(cell_width, cell_height)) {
    size.pixel_width = cell_width * size.columns;
    size.pixel_height = cell_height * size.rows;
  }
  return size;
}

Multiplexer multiplexer_of(EnvironmentLookup lookup) {
  const std::string_view term = variable(lookup, "TERM");
  if (!variable(lookup, "TMUX").empty() || term.starts_with("tmux")) return Multiplexer::Tmux;
  if (!variable(lookup, "STY").empty() || term.starts_with("screen")) return Multiplexer::Screen;
  return Multiplexer::None;
}

std::string_view questions_for(EnvironmentLookup lookup) {
  if (variable(lookup, "TERM") == "linux") return {};
  switch (multiplexer_of(lookup)) {
    case Multiplexer::None:
      return variable(lookup, "TERM") == "xterm-kitty" || !variable(lookup, "KITTY_WINDOW_ID").empty() ? kitty_questions
                                                                                                        : all_questions;
    case Multiplexer::Tmux: return all_questions.substr(kitty_question.size());
    case Multiplexer::Screen: return {};
  }
  return {};
}

std::string_view questions_on_resize(std::string_view asked, const TerminalAnswers& answers) {
  if (!answers.sixel && !answers.kitty) return {};
  if (asked.starts_with(kitty_question)) asked.remove_prefix(kitty_question.size());
  if (answers.kitty && !answers.sixel && asked.starts_with(sixel_size_question))
    asked.remove_prefix(sixel_size_question.size());
  return asked;
}

bool read_control_answer(std::string_view parameters, char final, TerminalAnswers& answers) {
  // A private marker ("?", ">", "=", "<") starts the answers and reports of terminals,
  // never a key; so do the reports of the window ("t").
  const bool is_private = !parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?';
  if (!is_private && final != 't') return false;
  const char marker = is_private ? parameters[0] : '\0';
  const std::string_view p = is_private ? parameters.substr(1) : parameters;
  if (marker == '?' && final == 'c') {
    answers.answered = true;
    for (int i = 1, value = 0; (value = parameter(p, i)) >= 0; ++i) answers.sixel = answers.sixel || value == 4;
  } else if (marker == '?' && final == 'S') {
    // The largest sixel image (its other answers, and errors, say nothing of use).
    if (parameter(p, 0) == 2 && parameter(p, 1) == 0 && parameter(p, 3) >= 0) {
      answers.sixel_width = parameter(p, 2);
      answers.sixel_height = parameter(p, 3);
    }
  } else if (!is_private && (parameter(p, 0) == 6 || parameter(p, 0) == 4) && parameter(p, 2) >= 0) {
    const int height = parameter(p, 1), width = parameter(p, 2);
    if (parameter(p, 0) == 6) {
      const bool believed = plausible_cell(width, height);
      answers.cell_width = believed ? width : 0;
      answers.cell_height = believed ? height : 0;
    } else {
      const bool believed = width <= most_area_pixels && height <= most_area_pixels;
      answers.text_width = believed ? width : 0;
      answers.text_height = believed ? height : 0;
    }
  }
  return true;
}

void read_string_answer(std::string_view text, TerminalAnswers& answers) {
  if (!text.empty() && text[0] == 'G' && text.find(";OK") != std::string_view::npos) answers.kitty = true;
}

void learn_abilities(const TerminalAnswers& answers, TerminalSize size, TerminalAbilities& abilities) {
  abilities.sixel = answers.sixel;
  abilities.kitty = answers.kitty;
  abilities.sixel_width = std::min(answers.sixel_width, most_area_pixels);
  abilities.sixel_height = std::min(answers.sixel_height, most_area_pixels);
  abilities.cell_width = abilities.cell_height = 0;
  if (answers.cell_width > 0 && answers.cell_height > 0) {
    abilities.cell_width = answers.cell_width;
    abilities.cell_height = answers.cell_height;
  } else if (size.columns > 0 && size.rows > 0 &&
             plausible_cell(answers.text_width / size.columns, answers.text_height / size.rows)) {
    abilities.cell_width = answers.text_width / size.columns;
    abilities.cell_height = answers.text_height / size.rows;
  }
}

bool draws_octants(EnvironmentLookup lookup) {
  const std::string_view term = variable(lookup, "TERM");
  const std::string_view program = variable(lookup, "TERM_PROGRAM");
  return term.substr(0, 4) == "foot" || term == "xterm-kitty" || term == "xterm-ghostty" || program == "WezTerm" ||
         program == "ghostty";
}

}  // namespace kalvorinth
