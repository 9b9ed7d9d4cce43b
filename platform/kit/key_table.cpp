// SPDX-License-Identifier: MIT
#include "platform/kit/key_table.h"

#include "platform/kit/whole_number.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace kalvorinth {
namespace {

constexpr Key code(std::uint8_t c) { return {c, 0}; }
constexpr Key scan(std::uint8_t s) { return {0, s}; }
constexpr Key none{};

constexpr KeyRow function_key(NamedKey key, std::string_view name, std::uint8_t plain, std::uint8_t shift,
                              std::uint8_t ctrl, std::uint8_t alt) {
  return {key, name, name, scan(plain), scan(shift), scan(ctrl), scan(alt)};
}

using enum NamedKey;
constexpr std::array<KeyRow, 27> rows{{
    {Enter, "ENTER", "Enter", code(13), code(13), code(10), scan(28)},
    {Esc, "ESC", "Escape", code(27), code(27), code(27), code(27)},
    {Backspace, "BACKSPACE", "Backspace", code(8), code(8), code(127), scan(14)},
    {Tab, "TAB", "Tab", code(9), scan(15), scan(148), none},
    {Space, "SPACE", "", code(32), code(32), none, none},
    {Up, "UP", "ArrowUp", scan(72), scan(72), scan(141), scan(152)},
    {Down, "DOWN", "ArrowDown", scan(80), scan(80), scan(145), scan(160)},
    {Left, "LEFT", "ArrowLeft", scan(75), scan(75), scan(115), scan(155)},
    {Right, "RIGHT", "ArrowRight", scan(77), scan(77), scan(116), scan(157)},
    {Home, "HOME", "Home", scan(71), scan(71), scan(119), scan(151)},
    {End, "END", "End", scan(79), scan(79), scan(117), scan(159)},
    {PageUp, "PGUP", "PageUp", scan(73), scan(73), scan(132), scan(153)},
    {PageDown, "PGDN", "PageDown", scan(81), scan(81), scan(118), scan(161)},
    {Insert, "INS", "Insert", scan(82), scan(82), scan(146), scan(162)},
    {Delete, "DEL", "Delete", scan(83), scan(83), scan(147), scan(163)},
    function_key(F1, "F1", 59, 84, 94, 104),
    function_key(F2, "F2", 60, 85, 95, 105),
    function_key(F3, "F3", 61, 86, 96, 106),
    function_key(F4, "F4", 62, 87, 97, 107),
    function_key(F5, "F5", 63, 88, 98, 108),
    function_key(F6, "F6", 64, 89, 99, 109),
    function_key(F7, "F7", 65, 90, 100, 110),
    function_key(F8, "F8", 66, 91, 101, 111),
    function_key(F9, "F9", 67, 92, 102, 112),
    function_key(F10, "F10", 68, 93, 103, 113),
    function_key(F11, "F11", 133, 135, 137, 139),
    function_key(F12, "F12", 134, 136, 138, 140),
}};

constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (static_cast<std::size_t>(rows[i].key) != i) return false;
  return true;
}
static_assert(rows_in_order());

// The rows of letter, digit and punctuation keys, each key's characters unshifted and
// shifted; Alt with a key gives the scan code of its place, counted from the row's first.
struct KeyboardRow {
  std::string_view plain, shifted;
  std::uint8_t first_alt_scan;
};
constexpr std::array<KeyboardRow, 4> keyboard_rows{{
    {"1234567890-=", "!@#$%^&*()_+", 120},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
}};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::span<const KeyRow> key_rows() { return rows; }

const KeyRow& key_row(NamedKey key) { return rows[static_cast<std::size_t>(key)]; }

std::optional<Key> key_with(NamedKey key, Held held) {
  const KeyRow& row = key_row(key);
  const Key k = holds(held, Held::Ctrl)    ? row.ctrl
                : holds(held, Held::Alt)   ? row.alt
                : holds(held, Held::Shift) ? row.shift
                                           : row.plain;
  if (k == none) return std::nullopt;
  return k;
}

std::uint8_t alt_scan(char character) {
  for (const KeyboardRow& row : keyboard_rows) {
    std::size_t at = row.plain.find(character);
    if (at == std::string_view::npos) at = row.shifted.find(character);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_alt_scan + at);
  }
  return 0;
}

std::optional<Key> ctrl_key(char character) {
  if (character >= 'a' && character <= 'z') return code(static_cast<std::uint8_t>(character - 'a' + 1));
  if (character >= 'A' && character <= 'Z') return code(static_cast<std::uint8_t>(character - 'A' + 1));
  switch (character) {
    case '[': return code(27);
    case '\\': return code(28);
    case ']': return code(29);
    case '6': return code(30);
    case '-': return code(31);
    case '2': return scan(3);  // the character of code 0, which the buffer holds as a scan code
    default: return std::nullopt;
  }
}

bool key_for_name(std::string_view name, Key& key) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c <= 32 || c >= 127) return false;
    key = code(c);
    return true;
  }
  for (const KeyRow& row : rows) {
    if (same_name(name, row.name)) {
      key = row.plain;
      return true;
    }
  }
  // CODE:n and SCAN:n, n from 1 to 255.
  const auto number_after = [&](std::string_view word) -> std::optional<int> {
    if (name.size() <= word.size() || !same_name(name.substr(0, word.size()), word)) return std::nullopt;
    return whole_number(name.substr(word.size()), 1, 255);
  };
  if (const auto n = number_after("CODE:")) {
    key = code(static_cast<std::uint8_t>(*n));
    return true;
  }
  if (const auto n = number_after("SCAN:")) {
    key = scan(static_cast<std::uint8_t>(*n));
    return true;
  }
  return false;
}

std::string key_name(Key key) {
  if (key.code > 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
  for (const KeyRow& row : rows) {
    if (row.plain == key) return std::string(row.name);
  }
  if (key.code == 0 && key.scan == 0) return {};
  char text[12];
  std::snprintf(text, sizeof text, key.code != 0 ? "CODE:%d" : "SCAN:%d", key.code != 0 ? key.code : key.scan);
  return text;
}

}  // namespace kalvorinth
