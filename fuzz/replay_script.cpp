// SPDX-License-Identifier: MIT
// Fuzz target: the replay-script parser. Any text either parses into a valid script or is
// refused with a ScriptError that names a line of the text ("script line N: ..."). A
// parsed script written back out line by line, as a recording writes its lines, parses
// into the same script.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/kit/replay_script.h"

namespace kalvorinth::fuzz {
namespace {

int count_lines(std::string_view text) {
  int lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

void require_clear_error(const ScriptError& error, std::string_view text) {
  const std::string_view message = error.what();
  constexpr std::string_view lead = "script line ";
  require(message.substr(0, lead.size()) == lead, "a script error that does not start with 'script line '");
  std::size_t at = lead.size();
  long line = 0;
  while (at < message.size() && is_digit(message[at]) && line < 1'000'000'000) line = line * 10 + (message[at++] - '0');
  require(at > lead.size() && message.substr(at, 2) == ": " && message.size() > at + 2,
          "a script error without 'N: ' and a reason");
  require(line >= 1 && line <= count_lines(text), "a script error names a line the text does not have");
}

bool safe_shot_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!is_letter(c) && !is_digit(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

void require_valid(const Script& script, std::string_view text) {
  int previous = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const ScriptLine line = script[i];
    require(line.line > previous && line.line <= count_lines(text), "script lines out of order");
    previous = line.line;
    switch (line.kind) {
      case ScriptLine::Kind::Keys:
      case ScriptLine::Kind::NowKeys:
        require(!line.keys.empty(), "a key line without keys");
        for (const Key& key : line.keys)
          require((key.code != 0) != (key.scan != 0), "a key that is neither a character nor a scan code");
        break;
      case ScriptLine::Kind::Clock:
        require(line.hundredths >= 0 && line.hundredths < 24LL * 3600 * 100, "a clock outside the day");
        break;
      case ScriptLine::Kind::Sleep:
        require(line.hundredths >= 0 && line.hundredths <= 864000LL * 100, "a sleep out of range");
        break;
      case ScriptLine::Kind::At:
        require(line.thousandths >= 0 && line.thousandths <= 864000LL * 1000, "an at line out of range");
        require(script.timed(), "a script with an at line that is not timed");
        break;
      case ScriptLine::Kind::Shot:
        require(safe_shot_name(line.name), "a shot name that could leave the shots folder");
        break;
      case ScriptLine::Kind::Practice: {
        // A mode and regions of it, each once.
        const std::optional<PracticeOrder> order = practice_of(script);
        require(order.has_value() && !order->empty(), "a practice line that gives no practice");
        for (const int mode : {1, 2}) {
          std::vector<int> regions = order->of(mode);
          std::sort(regions.begin(), regions.end());
          require(std::adjacent_find(regions.begin(), regions.end()) == regions.end(), "a region practised twice");
          for (const int region : regions)
            require(region >= 1 && region <= (mode == 2 ? 48 : 53), "a practised region outside its mode");
        }
        break;
      }
    }
  }
}

// The script in the command language, one command a line, as a recording writes it.
std::string write_script(const Script& script) {
  std::string out;
  for (std::size_t i = 0; i < script.size(); ++i) out += script_line_text(script[i]) + "\n";
  return out;
}

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth;
  using namespace kalvorinth::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  try {
    script = parse_script(text);
  } catch (const ScriptError& error) {
    require_clear_error(error, text);
    return 0;
  }
  require_valid(script, text);

  const std::string written = write_script(script);
  Script again;
  try {
    again = parse_script(written);
  } catch (const ScriptError& error) {
    finding(std::string("a parsed script, written out, no longer parses: ") + error.what());
  }
  require(again.size() == script.size(), "a script written out has a different number of commands");
  for (std::size_t i = 0; i < script.size(); ++i) {
    const ScriptLine a = script[i];
    const ScriptLine b = again[i];
    require(b.line == static_cast<int>(i) + 1, "a script written out numbers its lines wrongly");
    require(a.kind == b.kind && a.keys == b.keys && a.hundredths == b.hundredths && a.thousandths == b.thousandths &&
                a.name == b.name,
            "a script written out parses into a different command");
  }
  return 0;
}
