// SPDX-License-Identifier: MIT
#include "platform/headless/replay_script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/kit/key_table.h"

namespace kalvorinth {
namespace {

[[noreturn]] void fail(int line, const std::string& message) {
  throw ScriptError("script line " + std::to_string(line) + ": " + message);
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    if (at > start) result.push_back(text.substr(start, at - start));
  }
  return result;
}

std::vector<Key> keys_of_names(int line, std::string_view rest) {
  std::vector<Key> keys;
  for (std::string_view name : words(rest)) {
    Key key;
    if (!key_for_name(name, key)) fail(line, "unknown key '" + std::string(name) + "'");
    keys.push_back(key);
  }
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

long long parse_seconds(int line, std::string_view text) {
  // Whole seconds with an optional decimal fraction.
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else points = 2;
  }
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  if (digits == 0 || points > 1 || seconds > 864000)
    fail(line, "'sleep' takes a number of seconds, for instance 0.5");
  return std::llround(seconds * 100);
}

bool safe_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::vector<ScriptLine> parse_script(std::string_view text) {
  std::vector<ScriptLine> script;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);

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
      const auto w = words(rest);
      if (w.size() != 1) fail(number, "'clock' takes one time of day HH:MM:SS.CC");
      entry.kind = ScriptLine::Kind::Clock;
      entry.hundredths = parse_clock(number, w[0]);
    } else if (command == "sleep") {
      const auto w = words(rest);
      if (w.size() != 1) fail(number, "'sleep' takes one number of seconds");
      entry.kind = ScriptLine::Kind::Sleep;
      entry.hundredths = parse_seconds(number, w[0]);
    } else if (command == "shot") {
      const auto w = words(rest);
      if (w.size() != 1 || !safe_name(w[0]))
        fail(number, "'shot' takes one name of letters, digits, '-', '_' and '.'");
      entry.kind = ScriptLine::Kind::Shot;
      entry.name = std::string(w[0]);
    } else {
      fail(number, "unknown command '" + std::string(command) + "' (expected clock, key, type, now, sleep or shot)");
    }
    script.push_back(std::move(entry));
  }
  return script;
}

}  // namespace kalvorinth
