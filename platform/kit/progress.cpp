// SPDX-License-Identifier: MIT
#include "platform/kit/progress.h"

#include <algorithm>
#include <tuple>

#include "platform/kit/printable.h"
#include "platform/kit/whole_number.h"
#include "quiz/map_screen.h"

namespace kalvorinth {
namespace {

constexpr std::string_view header_comment =
    "# quiz mode, region, times asked, times right, last asked (UTC), then the last wrong answers as typed;\n"
    "# one tab between two fields (docs/progress.md)\n";
// The most answers a region's count may reach: a player answering once a second for thirty
// years stays below it.
constexpr int most_answers = 999999;
// The longest answer the answer line takes (19 full stops), with room to spare.
constexpr std::size_t longest_answer = 30;

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// What the answer line can type: letters, blanks and full stops.
bool typed_text(std::string_view text) {
  return text.size() <= longest_answer &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == ' ' || c == '.'; });
}

// 2027-01-04T09:45:12Z
bool utc_time(std::string_view text) {
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
  }
  return true;
}

int region_named(const RegionTable& regions, std::string_view name) {
  for (int i = 1; i <= RegionTable::size; ++i) {
    if (regions[i].name_text == name) return i;
  }
  return 0;
}

// Share of right answers, as a fraction compared without rounding.
bool less_known(const RegionProgress& a, const RegionProgress& b) {
  const long long left = static_cast<long long>(a.right) * b.asked;
  const long long right = static_cast<long long>(b.right) * a.asked;
  if (left != right) return left < right;
  return a.asked - a.right > b.asked - b.right;
}

// What the lists of regions are sorted by: every list goes through one sort, each way with
// what it needs to compare.
struct SortBy {
  const ProgressRecord* record = nullptr;
  int mode = 0;
  const RegionTable* regions = nullptr;
  bool (*less)(const SortBy& by, int a, int b) = nullptr;
};

// Keeps the order of regions that compare equal. A list holds at most the 53 regions, so
// an insertion sort is quick, and far smaller than the library's stable sort.
void sort_regions(std::vector<int>& list, const SortBy& by) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    const int region = list[i];
    std::size_t at = i;
    for (; at > 0 && by.less(by, region, list[at - 1]); --at) list[at] = list[at - 1];
    list[at] = region;
  }
}

// The least known first.
bool missed_more(const SortBy& by, int a, int b) {
  return less_known(*by.record->find(by.mode, a), *by.record->find(by.mode, b));
}

// The least asked, and of those the longest ago (never asked first).
bool asked_less(const SortBy& by, int a, int b) {
  static constexpr int never_asked = 0;
  static const std::string no_time;
  const auto asked = [&by](int region) {
    const RegionProgress* progress = by.record->find(by.mode, region);
    return progress ? std::tie(progress->asked, progress->last_asked) : std::tie(never_asked, no_time);
  };
  return asked(a) < asked(b);
}

bool by_name(const SortBy& by, int a, int b) { return (*by.regions)[a].name_text < (*by.regions)[b].name_text; }

}  // namespace

Knowing knowing_of(const RegionProgress& progress) {
  if (progress.asked == 0) return Knowing::NeverAsked;
  if (progress.right * 3 <= progress.asked) return Knowing::MostlyMissed;
  if (progress.right * 3 >= progress.asked * 2) return Knowing::MostlyRight;
  return Knowing::Mixed;
}

int regions_of_mode(int mode) { return mode == 2 ? RegionTable::last_state : RegionTable::size; }

bool ProgressRecord::read(std::string_view text, const RegionTable& regions, std::string& error) {
  entries_.clear();
  std::size_t at = 0;
  int number = 0;
  const auto fail = [&](const std::string& why) {
    entries_.clear();
    error = number > 0 ? "line " + std::to_string(number) + ": " + why : why;
    return false;
  };
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (!line.starts_with(first_line_start)) return fail("not a progress record");
      const std::string_view version_text = line.substr(first_line_start.size());
      const std::optional<int> found = whole_number(version_text, 1, most_answers);
      if (!found) return fail("not a progress record");
      if (*found > version) return fail("made by a newer version, record version " + std::to_string(*found));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() < 5) return fail("expected at least 5 fields, found " + std::to_string(fields.size()));
    const std::optional<int> mode = whole_number(fields[0], 1, 2);
    if (!mode) return fail("the quiz mode is 1 or 2, not '" + printable(fields[0], 20) + "'");
    const int region = region_named(regions, fields[1]);
    if (region == 0 || region > regions_of_mode(*mode))
      return fail("no region '" + printable(fields[1], 20) + "' in quiz mode " + std::to_string(*mode));
    RegionProgress progress;
    const std::optional<int> asked = whole_number(fields[2], 1, most_answers);
    const std::optional<int> right = whole_number(fields[3], 0, asked.value_or(0));
    if (!asked || !right) return fail("the times asked and right are whole numbers, right at most asked");
    progress.asked = *asked;
    progress.right = *right;
    if (!utc_time(fields[4])) return fail("the time last asked is not of the form 2027-01-04T09:45:12Z");
    progress.last_asked = std::string(fields[4]);
    const std::size_t wrong = fields.size() - 5;
    if (wrong > wrong_kept || static_cast<int>(wrong) > progress.asked - progress.right)
      return fail("more wrong answers than the record keeps or than were given");
    for (std::size_t i = 5; i < fields.size(); ++i) {
      if (!typed_text(fields[i])) return fail("a wrong answer holds what the answer line cannot type");
      progress.wrong.emplace_back(fields[i]);
    }
    if (!entries_.emplace(std::pair{*mode, region}, std::move(progress)).second)
      return fail("a second line for " + regions[region].name_text + " in quiz mode " + std::to_string(*mode));
  }
  if (number == 0) return fail("empty");
  return true;
}

std::string ProgressRecord::text(const RegionTable& regions) const {
  std::string text(first_line_start);
  text += std::to_string(version);
  text += '\n';
  text += header_comment;
  for (const auto& [key, progress] : entries_) {
    text += std::to_string(key.first);
    text += '\t';
    text += regions[key.second].name_text;
    for (const int number : {progress.asked, progress.right}) {
      text += '\t';
      text += std::to_string(number);
    }
    text += '\t';
    text += progress.last_asked;
    for (const std::string& typed : progress.wrong) {
      text += '\t';
      text += typed;
    }
    text += '\n';
  }
  return text;
}

void ProgressRecord::answered(int mode, int region, std::string_view typed, bool correct, std::string_view when) {
  RegionProgress& progress = entries_[{mode, region}];
  progress.asked = std::min(progress.asked + 1, most_answers);
  if (correct) {
    progress.right = std::min(progress.right + 1, progress.asked);
  } else if (typed_text(typed)) {
    progress.wrong.emplace_back(typed);
    if (progress.wrong.size() > wrong_kept) progress.wrong.erase(progress.wrong.begin());
  }
  progress.last_asked = std::string(when);
}

void ProgressRecord::add(const ProgressRecord& more) {
  for (const auto& [key, extra] : more.entries_) {
    RegionProgress& progress = entries_[key];
    progress.asked = std::min(progress.asked + extra.asked, most_answers);
    progress.right = std::min(progress.right + extra.right, progress.asked);
    progress.wrong.insert(progress.wrong.end(), extra.wrong.begin(), extra.wrong.end());
    if (progress.wrong.size() > wrong_kept)
      progress.wrong.erase(progress.wrong.begin(), progress.wrong.end() - static_cast<std::ptrdiff_t>(wrong_kept));
    progress.last_asked = std::max(progress.last_asked, extra.last_asked);
  }
}

const RegionProgress* ProgressRecord::find(int mode, int region) const {
  const auto found = entries_.find({mode, region});
  return found == entries_.end() ? nullptr : &found->second;
}

int ProgressRecord::answers() const {
  int total = 0;
  for (const auto& entry : entries_) total += entry.second.asked;
  return total;
}

std::vector<int> ProgressRecord::least_known(int mode) const {
  std::vector<int> asked, never;
  for (int region = 1; region <= regions_of_mode(mode); ++region) (find(mode, region) ? asked : never).push_back(region);
  sort_regions(asked, {.record = this, .mode = mode, .less = missed_more});
  asked.insert(asked.end(), never.begin(), never.end());
  return asked;
}

std::optional<AnswerPairing::Heard> AnswerPairing::hear(const GameEvent& event) {
  if (const auto* question = std::get_if<QuestionEvent>(&event)) {
    mode_ = question->mode;
    region_ = question->region;
  } else if (const auto* answer = std::get_if<AnswerEvent>(&event)) {
    if (region_ != 0) return Heard{.mode = mode_, .region = std::exchange(region_, 0), .answer = answer};
  }
  return std::nullopt;
}

std::string set_aside_notice(std::string_view record, std::string_view why, std::string_view aside) {
  return "the progress record " + std::string(record) + " cannot be read (" + std::string(why) + "); it is kept as " +
         std::string(aside) + " and a fresh record begins";
}

std::string not_kept_notice(std::string_view why) {
  return "cannot keep the progress record: " + std::string(why) + "; the game plays on";
}

PracticeOrder practice_order(const ProgressRecord& record) {
  PracticeOrder order;
  for (const int mode : {1, 2}) {
    std::vector<int> missed, others;
    bool answered = false;
    for (int region = 1; region <= regions_of_mode(mode); ++region) {
      const RegionProgress* progress = record.find(mode, region);
      answered |= progress != nullptr;
      (progress && progress->right < progress->asked ? missed : others).push_back(region);
    }
    if (!answered) continue;
    sort_regions(missed, {.record = &record, .mode = mode, .less = missed_more});
    sort_regions(others, {.record = &record, .mode = mode, .less = asked_less});
    std::vector<int>& list = order.regions[static_cast<std::size_t>(mode - 1)];
    list = std::move(missed);
    list.insert(list.end(), others.begin(), others.end());
  }
  return order;
}

std::string progress_listing(const ProgressRecord& record, const RegionTable& regions) {
  std::string text;
  for (const int mode : {1, 2}) {
    if (!text.empty()) text += '\n';
    const std::vector<int> order = record.least_known(mode);
    const auto asked = static_cast<std::size_t>(
        std::count_if(order.begin(), order.end(), [&](int region) { return record.find(mode, region) != nullptr; }));
    text += heading_words(mode);
    text += ": " + std::to_string(asked) + " of " + std::to_string(order.size()) + " asked\n";
    for (std::size_t i = 0; i < asked; ++i) {
      const RegionProgress& progress = *record.find(mode, order[i]);
      std::string line = "  " + regions[order[i]].name_text;
      line.resize(18, ' ');
      line += "asked " + std::to_string(progress.asked) + ", right " + std::to_string(progress.right);
      if (!progress.wrong.empty()) {
        line += ", last wrong";
        for (std::size_t w = progress.wrong.size(); w-- > 0;) {
          line += w + 1 == progress.wrong.size() ? " " : ", ";
          line += progress.wrong[w].empty() ? "nothing" : '"' + progress.wrong[w] + '"';
        }
      }
      text += line + '\n';
    }
    if (asked == order.size()) continue;
    if (asked == 0) {
      text += "  none asked yet\n";
      continue;
    }
    // The regions never asked, by name, folded within 78 columns.
    std::vector<int> never(order.begin() + static_cast<std::ptrdiff_t>(asked), order.end());
    sort_regions(never, {.regions = &regions, .less = by_name});
    std::string line = "  never asked:";
    for (std::size_t i = 0; i < never.size(); ++i) {
      const std::string_view name = regions[never[i]].name_text;
      const bool last = i + 1 == never.size();
      if (line.size() + 1 + name.size() + 1 > 78) {
        text += line + '\n';
        line = "   ";
      }
      line += ' ';
      line += name;
      if (!last) line += ',';
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace kalvorinth
