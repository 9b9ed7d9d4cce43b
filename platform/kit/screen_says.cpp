// SPDX-License-Identifier: MIT
#include "platform/kit/screen_says.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/kit/code_page.h"
#include "quiz/map_screen.h"

namespace kalvorinth {
namespace {

// The labels wholly inside area, left to right (those of one left edge in the record's
// order). Sorted by insertion: an area holds a few dozen labels, and the page's module
// stays 1.5 KB (gzipped) smaller than with std::stable_sort.
std::vector<const ScreenLabel*> labels_in(const Screen& screen, ScreenArea area) {
  std::vector<const ScreenLabel*> inside;
  for (const ScreenLabel& label : screen.words().labels()) {
    if (!area.contains(label.area)) continue;
    inside.push_back(&label);
    for (std::size_t at = inside.size() - 1; at > 0 && inside[at - 1]->area.left > label.area.left; --at)
      std::swap(inside[at - 1], inside[at]);
  }
  return inside;
}

std::string without_outer_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool holds_a_word(const std::string& row) {
  return std::any_of(row.begin(), row.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The labels inside area as one run: their texts, the cursor's place and the area they
// cover. panel_words reads the answer line with a loop of its own: the page links that one,
// and the areas here would cost its module 200 bytes (gzipped) it has no use for.
PlacedWords run_in(const Screen& screen, ScreenArea within, std::optional<Panel> panel) {
  PlacedWords run{panel, within, {}, {}, std::nullopt};
  bool first = true;
  for (const ScreenLabel* label : labels_in(screen, within)) {
    const ScreenArea& a = label->area;
    run.covers = first ? a
                       : ScreenArea{std::min(run.covers.left, a.left), std::min(run.covers.top, a.top),
                                    std::max(run.covers.right, a.right), std::max(run.covers.bottom, a.bottom)};
    first = false;
    if (label->kind == LabelKind::Cursor) {
      run.cursor = run.text.size();
    } else {
      run.text += label->text;
    }
  }
  return run;
}

}  // namespace

std::string text_screen_utf8(const Screen& screen) {
  std::string out;
  std::size_t through_last = 0;  // the length up to the end of the last row with a character
  // A row is encoded into bytes and appended at once: in the web page each character added
  // to a string is a call through the browser's exception handling.
  std::array<char, Screen::max_text_columns * 4 + 1> bytes;
  for (int row = 1; row <= Screen::text_rows; ++row) {
    const std::string text = screen.text_row(row);
    std::size_t length = 0;
    for (const char c : text) {
      const auto code = static_cast<unsigned char>(c);
      length += utf8_bytes((code < 32 || code == 127) ? U' ' : unicode_for_code(code), bytes.data() + length);
    }
    bytes[length++] = '\n';
    out.append(bytes.data(), length);
    if (!text.empty()) through_last = out.size();
  }
  out.resize(through_last);
  return out;
}

std::string words_in(const Screen& screen, ScreenArea area) {
  std::string text;
  for (const ScreenLabel* label : labels_in(screen, area)) text += label->text;
  return text;
}

std::vector<PlacedWords> placed_words(const Screen& screen) {
  std::vector<PlacedWords> runs;
  if (screen.words().labels().empty()) return runs;
  auto add = [&](ScreenArea within, std::optional<Panel> panel) {
    PlacedWords run = run_in(screen, within, panel);
    if (!run.text.empty() || run.cursor) runs.push_back(std::move(run));
  };
  add(heading_area, std::nullopt);
  for (const Panel panel : {Panel::Answer, Panel::Verdict, Panel::LowerLeft, Panel::LowerRight}) add(panel_area(panel), panel);
  return runs;
}

PanelWords panel_words(const Screen& screen) {
  PanelWords words;
  for (const ScreenLabel* label : labels_in(screen, panel_area(Panel::Answer))) {
    if (label->kind == LabelKind::Cursor) {
      words.cursor = words.answer.size();
    } else {
      words.answer += label->text;
    }
  }
  words.verdict = words_in(screen, panel_area(Panel::Verdict));
  words.lower_left = words_in(screen, panel_area(Panel::LowerLeft));
  words.lower_right = words_in(screen, panel_area(Panel::LowerRight));
  return words;
}

std::string heading_text(const Screen& screen) { return words_in(screen, heading_area); }

std::vector<std::string> text_screen_rows(const Screen& screen) {
  std::vector<std::string> rows;
  const std::string text = text_screen_utf8(screen);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

ScreenSays screen_says(const Screen& screen) {
  return {screen.mode(), heading_text(screen), panel_words(screen), text_screen_rows(screen),
          screen.words().prompt()};
}

std::vector<std::string> said_lines(const ScreenSays& says) {
  std::vector<std::string> lines;
  const PanelWords& panels = says.panels;
  if (!says.heading.empty()) lines.push_back(says.heading);
  if (!says.heading.empty() || panels.cursor || !panels.answer.empty())
    lines.push_back("Answer: " + (panels.answer.empty() ? std::string("nothing typed") : panels.answer));
  for (const std::string* panel : {&panels.verdict, &panels.lower_left, &panels.lower_right}) {
    const std::string words = without_outer_blanks(*panel);
    if (!words.empty()) lines.push_back(words);
  }
  for (const std::string& row : says.text_rows)
    if (holds_a_word(row)) lines.push_back(without_outer_blanks(row));
  const std::string_view request = prompt_text(says.prompt).request;
  if (!request.empty()) lines.emplace_back(request);
  return lines;
}

}  // namespace kalvorinth
