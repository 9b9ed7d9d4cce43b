// SPDX-License-Identifier: MIT
#include "platform/kit/replay_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/kit/files.h"
#include "platform/kit/key_table.h"
#include "platform/kit/printable.h"
#include "platform/kit/whole_number.h"
#include "quiz/region_table.h"

namespace kalvorinth {
namespace {

[[noreturn]] void fail(int line, const std::string& message) {
  throw ScriptError("script line " + std::to_string(line) + ": " + message);
}

// Calls visit with each word of text (words are separated by blanks and tabs); returns
// how many there were.
template <typename Visit>
std::size_t for_each_word(std::string_view text, Visit visit) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    if (at > start) {
      visit(text.substr(start, at - start));
      ++count;
    }
  }
  return count;
}

// The one word of text, or nothing when it holds none or more than one.
std::string_view only_word(std::string_view text) {
  std::string_view word;
  return for_each_word(text, [&](std::string_view w) { word = w; }) == 1 ? word : std::string_view();
}

std::vector<Key> keys_of_names(int line, std::string_view rest) {
  std::vector<Key> keys;
  for_each_word(rest, [&](std::string_view name) {
    Key key;
    if (!key_for_name(name, key)) fail(line, "unknown key '" + printable(name) + "'");
    keys.push_back(key);
  });
  if (keys.empty()) fail(line, "'key' needs at least one key name");
  return keys;
}

std::vector<Key> keys_of_text(int line, std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code == 0) fail(line, "'type' cannot type the character of code 0");
    keys.push_back({code, 0});
  }
  if (keys.empty()) fail(line, "'type' needs text to type");
  return keys;
}

long long parse_clock(int line, std::string_view text) {
  const std::optional<long long> time = parse_time_of_day(text);
  if (!time) fail(line, "'clock' takes a time of day HH:MM:SS.CC, for instance 23:59:58.50");
  return *time;
}

// Whole seconds with an optional decimal fraction, in parts of a second (100 or 1000).
long long parse_seconds(int line, std::string_view text, const char* command, long long parts) {
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else points = 2;
  }
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  if (digits == 0 || points > 1 || seconds > 864000)
    fail(line, std::string("'") + command + "' takes a number of seconds, for instance 0.5");
  return std::llround(seconds * static_cast<double>(parts));
}

bool safe_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

Script::Script(const std::vector<ScriptLine>& lines) {
  reserve(lines.size());
  for (const ScriptLine& line : lines) add(line);
}

void Script::add(const ScriptLine& line) {
  Entry entry;
  entry.line = static_cast<std::uint32_t>(line.line);
  entry.kind = line.kind;
  switch (line.kind) {
    case ScriptLine::Kind::Keys:
    case ScriptLine::Kind::NowKeys:
      entry.value = static_cast<std::uint32_t>(keys_.size());
      entry.count = static_cast<std::uint32_t>(line.keys.size());
      keys_.insert(keys_.end(), line.keys.begin(), line.keys.end());
      break;
    case ScriptLine::Kind::Shot:
    case ScriptLine::Kind::Practice:
      entry.value = static_cast<std::uint32_t>(names_.size());
      entry.count = static_cast<std::uint32_t>(line.name.size());
      names_ += line.name;
      break;
    case ScriptLine::Kind::Clock:
    case ScriptLine::Kind::Sleep: entry.value = static_cast<std::uint32_t>(line.hundredths); break;
    case ScriptLine::Kind::At: entry.value = static_cast<std::uint32_t>(line.thousandths); break;
  }
  timed_ |= line.kind == ScriptLine::Kind::At;
  entries_.push_back(entry);
}

void Script::add(const Script& other) {
  entries_.reserve(entries_.size() + other.size());
  for (std::size_t i = 0; i < other.size(); ++i) add(other[i]);
}

std::span<const Key> Script::keys(std::size_t i) const {
  const Entry& e = entries_[i];
  if (e.kind != ScriptLine::Kind::Keys && e.kind != ScriptLine::Kind::NowKeys) return {};
  return std::span<const Key>(keys_).subspan(e.value, e.count);
}

std::string_view Script::name(std::size_t i) const {
  const Entry& e = entries_[i];
  if (e.kind != ScriptLine::Kind::Shot && e.kind != ScriptLine::Kind::Practice) return {};
  return std::string_view(names_).substr(e.value, e.count);
}

ScriptLine Script::operator[](std::size_t i) const {
  ScriptLine line;
  line.kind = kind(i);
  line.line = this->line(i);
  const std::span<const Key> k = keys(i);
  line.keys.assign(k.begin(), k.end());
  line.hundredths = hundredths(i);
  line.thousandths = thousandths(i);
  line.name = std::string(name(i));
  return line;
}

namespace {

// The command of a line, without the blanks before it; nothing for a blank line or a
// comment.
std::string_view command_of(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return {};
  return line.substr(first);
}

// A practice line's mode and regions: the mode, 1 or 2, then the regions it asks, each once,
// from 1 to 53 (48 in mode 2), one blank between two. Written back as read.
std::string practice_text(int line, std::string_view rest, std::array<bool, 2>& practised) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at < rest.size()) {
    const std::size_t end = std::min(rest.find(' ', at), rest.size());
    const std::optional<int> number = whole_number(rest.substr(at, end - at), 1, RegionTable::size);
    if (!number) fail(line, "'practice' takes a quiz mode and region numbers from 1 to 53, one blank between two");
    numbers.push_back(*number);
    at = end + 1;
  }
  if (numbers.size() < 2 || numbers[0] > 2)
    fail(line, "'practice' takes a quiz mode, 1 or 2, and the regions it asks first");
  const int mode = numbers[0];
  const int last = mode == 2 ? RegionTable::last_state : RegionTable::size;
  std::array<bool, RegionTable::size + 1> seen{};
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] > last || seen[static_cast<std::size_t>(numbers[i])])
      fail(line, "'practice' names each region of its mode once (1 to " + std::to_string(last) + ")");
    seen[static_cast<std::size_t>(numbers[i])] = true;
  }
  if (practised[static_cast<std::size_t>(mode - 1)]) fail(line, "a second 'practice' line for quiz mode " + std::to_string(mode));
  practised[static_cast<std::size_t>(mode - 1)] = true;
  std::string text;
  for (const int number : numbers) {
    if (!text.empty()) text += ' ';
    text += std::to_string(number);
  }
  return text;
}

}  // namespace

std::optional<PracticeOrder> practice_of(const Script& script) {
  std::optional<PracticeOrder> order;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script.kind(i) != ScriptLine::Kind::Practice) continue;
    const std::string_view text = script.name(i);
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      numbers.push_back(whole_number(text.substr(at, end - at), 1, RegionTable::size).value_or(0));
      at = end + 1;
    }
    if (!order) order.emplace();
    order->regions[numbers[0] == 2 ? 1 : 0].assign(numbers.begin() + 1, numbers.end());
  }
  return order;
}

std::string practice_lines(const PracticeOrder& order) {
  std::string text;
  for (const int mode : {1, 2}) {
    if (order.of(mode).empty()) continue;
    text += "practice " + std::to_string(mode);
    for (const int region : order.of(mode)) text += ' ' + std::to_string(region);
    text += '\n';
  }
  return text;
}

Script parse_script(std::string_view text) {
  // A byte-order mark that an editor put before the first line is no part of it.
  if (constexpr std::string_view mark = "\xEF\xBB\xBF"; text.substr(0, mark.size()) == mark)
    text.remove_prefix(mark.size());
  Script script;
  // Room for exactly the commands there are, so that none is kept twice while it grows.
  std::size_t commands = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    commands += !command_of(text.substr(at, end - at)).empty();
    at = end + 1;
  }
  script.reserve(commands);
  std::array<bool, 2> practised{};
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = command_of(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty()) continue;

    ScriptLine entry;
    entry.line = number;
    bool now = false;
    auto split = [](std::string_view s, std::string_view& rest) {
      const std::size_t space = s.find_first_of(" \t");
      rest = space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
      return s.substr(0, space);
    };
    std::string_view rest;
    std::string_view command = split(line, rest);
    if (command == "now") {
      now = true;
      command = split(rest, rest);
      if (command != "key" && command != "type") fail(number, "'now' is followed by 'key' or 'type'");
    }
    if (command == "key") {
      entry.kind = now ? ScriptLine::Kind::NowKeys : ScriptLine::Kind::Keys;
      entry.keys = keys_of_names(number, rest);
    } else if (command == "type") {
      entry.kind = now ? ScriptLine::Kind::NowKeys : ScriptLine::Kind::Keys;
      entry.keys = keys_of_text(number, rest);
    } else if (command == "clock") {
      const std::string_view word = only_word(rest);
      if (word.empty()) fail(number, "'clock' takes one time of day HH:MM:SS.CC");
      entry.kind = ScriptLine::Kind::Clock;
      entry.hundredths = parse_clock(number, word);
    } else if (command == "sleep") {
      const std::string_view word = only_word(rest);
      if (word.empty()) fail(number, "'sleep' takes one number of seconds");
      entry.kind = ScriptLine::Kind::Sleep;
      entry.hundredths = parse_seconds(number, word, "sleep", 100);
    } else if (command == "at") {
      const std::string_view word = only_word(rest);
      if (word.empty()) fail(number, "'at' takes one number of seconds");
      entry.kind = ScriptLine::Kind::At;
      entry.thousandths = parse_seconds(number, word, "at", 1000);
    } else if (command == "shot") {
      const std::string_view word = only_word(rest);
      if (!safe_name(word)) fail(number, "'shot' takes one name of letters, digits, '-', '_' and '.'");
      entry.kind = ScriptLine::Kind::Shot;
      entry.name = std::string(word);
    } else if (command == "practice") {
      entry.kind = ScriptLine::Kind::Practice;
      entry.name = practice_text(number, rest, practised);
    } else {
      // A practice line is written by a recording, not by hand: the message leaves it out.
      fail(number, "unknown command '" + printable(command) + "' (expected clock, key, type, now, sleep, at or shot)");
    }
    script.add(entry);
  }
  return script;
}

std::string script_line_text(const ScriptLine& line) {
  char text[48];
  switch (line.kind) {
    case ScriptLine::Kind::Keys:
    case ScriptLine::Kind::NowKeys: {
      std::string out = line.kind == ScriptLine::Kind::NowKeys ? "now key" : "key";
      for (const Key key : line.keys) {
        out += ' ';
        out += key_name(key);
      }
      return out;
    }
    case ScriptLine::Kind::Clock: {
      const long long t = line.hundredths;
      std::snprintf(text, sizeof text, "clock %02lld:%02lld:%02lld.%02lld", t / 360000, t / 6000 % 60, t / 100 % 60,
                    t % 100);
      return text;
    }
    case ScriptLine::Kind::Sleep:
      std::snprintf(text, sizeof text, "sleep %lld.%02lld", line.hundredths / 100, line.hundredths % 100);
      return text;
    case ScriptLine::Kind::At:
      std::snprintf(text, sizeof text, "at %lld.%03lld", line.thousandths / 1000, line.thousandths % 1000);
      return text;
    case ScriptLine::Kind::Shot: return "shot " + line.name;
    case ScriptLine::Kind::Practice: return "practice " + line.name;
  }
  return {};
}

bool load_script(const std::string& path, Script& script, std::string& error, int& status) {
  std::string text;
  if (!read_input_file(path, "the script", longest_script, text, error)) {
    status = 2;
    return false;
  }
  try {
    script = parse_script(text);
  } catch (const ScriptError& failure) {
    error = printable_path(path) + ": " + failure.what();
    status = 2;
    return false;
  } catch (const std::bad_alloc&) {
    error = printable_path(path) + ": out of memory for the script";
    status = 1;
    return false;
  }
  return true;
}

}  // namespace kalvorinth
