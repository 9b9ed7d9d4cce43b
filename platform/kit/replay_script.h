// SPDX-License-Identifier: MIT
#pragma once
// Replay scripts: one command a line, read before the game starts (docs/replay.md). The
// headless run plays them, the window and the terminal show them (--replay), and every
// back-end writes its games as them (--record).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/input/input.h"
#include "services/platform.h"

namespace kalvorinth {

// The most a script file may hold: far above any game (a whole game is a few hundred
// bytes), low enough that a file that is no script is refused before it is read.
constexpr std::size_t longest_script = 4 * 1024 * 1024;

struct ScriptLine {
  enum class Kind : std::uint8_t { Clock, Keys, NowKeys, Sleep, Shot, At, Practice };
  Kind kind = Kind::Keys;
  int line = 0;               // counted from 1 over every line of the file
  std::vector<Key> keys;      // Keys, NowKeys
  long long hundredths = 0;   // Sleep: how long; Clock: the time of day
  long long thousandths = 0;  // At: the time since start-up
  std::string name;           // Shot; Practice: its mode and regions, as written
};

// A script as the run keeps it: 16 bytes a command and 2 a key, the names of shots in one
// text. Packed for one promise: memory grows by a small constant times the size of its
// file however that is written, so that the largest script there may be, of the shortest
// lines, plays in a small memory (tests/cli/run); a ScriptLine a command (some 100 bytes
// with its keys) would take twenty times its file. script[i] gives a command back whole.
class Script {
 public:
  Script() = default;
  // A list of commands is a script.
  Script(const std::vector<ScriptLine>& lines);  // NOLINT(google-explicit-constructor)

  void add(const ScriptLine& line);
  void add(const Script& other);
  void reserve(std::size_t commands) { entries_.reserve(commands); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  ScriptLine::Kind kind(std::size_t i) const { return entries_[i].kind; }
  int line(std::size_t i) const { return static_cast<int>(entries_[i].line); }
  // Clock, Sleep: the hundredths; At: the thousandths; 0 for the others.
  long long hundredths(std::size_t i) const { return timed_in(i, ScriptLine::Kind::Clock, ScriptLine::Kind::Sleep); }
  long long thousandths(std::size_t i) const { return timed_in(i, ScriptLine::Kind::At, ScriptLine::Kind::At); }
  // Whether the script times its keys with at lines.
  bool timed() const { return timed_; }
  std::span<const Key> keys(std::size_t i) const;
  std::string_view name(std::size_t i) const;
  ScriptLine operator[](std::size_t i) const;

 private:
  long long timed_in(std::size_t i, ScriptLine::Kind a, ScriptLine::Kind b) const {
    const Entry& e = entries_[i];
    return e.kind == a || e.kind == b ? static_cast<long long>(e.value) : 0;
  }

  struct Entry {
    std::uint32_t line = 0;
    // A time (a script's longest, 864000 s in thousandths, fits), or where the keys (in
    // keys_) or the name (in names_) begin.
    std::uint32_t value = 0;
    std::uint32_t count = 0;  // keys or letters
    ScriptLine::Kind kind = ScriptLine::Kind::Keys;
  };
  std::vector<Entry> entries_;
  std::vector<Key> keys_;
  std::string names_;
  bool timed_ = false;
};

// A line that does not parse: the message starts "script line N: ". What it quotes of the
// line is printable and cut short.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Script parse_script(std::string_view text);

// The practice game a script plays: its practice lines (at most one a quiz mode), or
// nothing when it has none.
std::optional<PracticeOrder> practice_of(const Script& script);
// The practice lines of an order, each ended by a line feed ("practice 1 19 44 22").
std::string practice_lines(const PracticeOrder& order);

// A command as a script line, without its line end, which parse_script reads back as the
// same command: keys by their names (key_name), times to the hundredth (at: the thousandth).
std::string script_line_text(const ScriptLine& line);

// Reads and parses the script of --script or --replay. False, with the one-line message
// in error ("FILE: script line N: ..."), and the exit status: 2 when it cannot be read,
// is too large or does not parse, 1 when there is no memory for it.
bool load_script(const std::string& path, Script& script, std::string& error, int& status);

}  // namespace kalvorinth
