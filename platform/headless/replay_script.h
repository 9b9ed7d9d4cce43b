// SPDX-License-Identifier: MIT
#pragma once
// Replay scripts: one command a line, read before the game starts.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/input/input.h"

namespace kalvorinth {

struct ScriptLine {
  enum class Kind { Clock, Keys, NowKeys, Sleep, Shot };
  Kind kind = Kind::Keys;
  int line = 0;               // counted from 1 over every line of the file
  std::vector<Key> keys;      // Keys, NowKeys
  long long hundredths = 0;   // Sleep: how long; Clock: the time of day
  std::string name;           // Shot
};

// A line that does not parse: the message starts "script line N: ".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<ScriptLine> parse_script(std::string_view text);

}  // namespace kalvorinth
