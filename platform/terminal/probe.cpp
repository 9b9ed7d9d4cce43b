// SPDX-License-Identifier: MIT
#include "platform/terminal/probe.h"

#include <algorithm>
#include <vector>

namespace kalvorinth {
namespace {

constexpr char esc = '\x1b';

std::vector<int> parameters_of(std::string_view text) {
  std::vector<int> result;
  int value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 1 << 20);
    } else if (c == ';') {
      result.push_back(value);
      value = 0;
    }
  }
  result.push_back(value);
  return result;
}

std::string_view term_of(EnvironmentLookup lookup) {
  const char* term = lookup("TERM");
  return term == nullptr ? std::string_view() : std::string_view(term);
}

}  // namespace

void AnswerReader::feed(std::string_view bytes, std::string& rest) {
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::size_t used = take(at, rest);
    if (used == 0) break;
    at += used;
  }
  pending_.erase(0, at);
}

void AnswerReader::finish(std::string& rest) {
  rest += pending_;
  pending_.clear();
}

std::size_t AnswerReader::take(std::size_t at, std::string& rest) {
  if (pending_[at] != esc) {
    rest.push_back(pending_[at]);
    return 1;
  }
  if (at + 1 >= pending_.size()) return 0;
  const char kind = pending_[at + 1];
  if (kind == '_') {
    // ESC _ G ... ESC \ : kitty's answer to its image query.
    const std::size_t end = pending_.find("\x1b\\", at + 2);
    if (end == std::string::npos) return 0;
    const std::string_view body = std::string_view(pending_).substr(at + 2, end - at - 2);
    if (!body.empty() && body[0] == 'G') answers_.kitty = answers_.kitty || body.find(";OK") != std::string_view::npos;
    else rest.append(pending_, at, end + 2 - at);
    return end + 2 - at;
  }
  if (kind != '[') {
    rest.push_back(esc);
    return 1;
  }
  std::size_t end = at + 2;
  while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) ++end;
  if (end >= pending_.size()) return 0;
  const std::string_view body = std::string_view(pending_).substr(at + 2, end - at - 2);
  const char final = pending_[end];
  const bool is_private = !body.empty() && body[0] == '?';
  const std::vector<int> p = parameters_of(is_private ? body.substr(1) : body);
  if (is_private && final == 'c') {
    answers_.answered = true;
    for (std::size_t i = 1; i < p.size(); ++i) answers_.sixel = answers_.sixel || p[i] == 4;
  } else if (is_private && final == 'S' && p.size() >= 4 && p[0] == 2 && p[1] == 0) {
    answers_.sixel_width = p[2];
    answers_.sixel_height = p[3];
  } else if (is_private && final == 'S') {
    // Another answer about sixel graphics (an error): nothing to learn.
  } else if (!is_private && final == 't' && p.size() >= 3 && (p[0] == 6 || p[0] == 4)) {
    (p[0] == 6 ? answers_.cell_height : answers_.text_height) = p[1];
    (p[0] == 6 ? answers_.cell_width : answers_.text_width) = p[2];
  } else {
    rest.append(pending_, at, end + 1 - at);  // a key, or something for the key parser to drop
  }
  return end + 1 - at;
}

bool worth_asking(EnvironmentLookup lookup) { return term_of(lookup) != "linux"; }

bool draws_octants(EnvironmentLookup lookup) {
  const std::string_view term = term_of(lookup);
  const char* program_value = lookup("TERM_PROGRAM");
  const std::string_view program = program_value == nullptr ? std::string_view() : std::string_view(program_value);
  return term.substr(0, 4) == "foot" || term == "xterm-kitty" || term == "xterm-ghostty" || program == "WezTerm" ||
         program == "ghostty";
}

}  // namespace kalvorinth
