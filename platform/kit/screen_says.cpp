// SPDX-License-Identifier: MIT
#include "platform/kit/screen_says.h"

#include <algorithm>
#include <cctype>

#include "platform/kit/report.h"

namespace kalvorinth {
namespace {

// The labels wholly inside area, left to right.
std::vector<const ScreenLabel*> labels_in(const Screen& screen, ScreenArea area) {
  std::vector<const ScreenLabel*> inside;
  for (const ScreenLabel& label : screen.words().labels())
    if (area.contains(label.area)) inside.push_back(&label);
  std::stable_sort(inside.begin(), inside.end(),
                   [](const ScreenLabel* a, const ScreenLabel* b) { return a->area.left < b->area.left; });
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

// The labels inside area as one run: their texts, the cursor's place and the area they cover.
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

std::string words_in(const Screen& screen, ScreenArea area) { return run_in(screen, area, std::nullopt).text; }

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
  const PlacedWords answer = run_in(screen, panel_area(Panel::Answer), Panel::Answer);
  return {answer.text, answer.cursor, words_in(screen, panel_area(Panel::Verdict)),
          words_in(screen, panel_area(Panel::LowerLeft)), words_in(screen, panel_area(Panel::LowerRight))};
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
