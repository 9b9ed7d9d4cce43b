// SPDX-License-Identifier: MIT
#pragma once
// The keyboard the game was made for, once for every back-end: what the keys without a
// character (and Enter, Esc, Backspace and Tab) give plain and with Shift, Ctrl or Alt,
// the scan codes that Alt gives with the other keys, and the names that replay scripts
// and browsers know the keys by.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/input/input.h"

namespace kalvorinth {

enum class NamedKey : std::uint8_t {
  Enter, Esc, Backspace, Tab, Space,
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// The modifiers held with a key; combined with |.
enum class Held : std::uint8_t { Nothing = 0, Shift = 1, Ctrl = 2, Alt = 4 };
constexpr Held operator|(Held a, Held b) {
  return static_cast<Held>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Held& operator|=(Held& a, Held b) { return a = a | b; }
constexpr bool holds(Held held, Held modifier) {
  return (static_cast<std::uint8_t>(held) & static_cast<std::uint8_t>(modifier)) != 0;
}

struct KeyRow {
  NamedKey key;
  std::string_view name;      // in replay scripts: "ENTER", "UP", "F1"
  std::string_view dom_name;  // KeyboardEvent.key in a browser: "Enter", "ArrowUp", "F1"; empty for none
  Key plain, shift, ctrl, alt;  // (0, 0) where the combination gives no key
};

// Every named key, in the order of NamedKey.
std::span<const KeyRow> key_rows();
const KeyRow& key_row(NamedKey key);

// The key a named key gives with the modifiers held: Ctrl wins over Alt, and Alt over
// Shift. Nothing where the combination gives no key (Alt with Tab).
std::optional<Key> key_with(NamedKey key, Held held);

// The scan code that Alt gives with the key that types `character` (shifted or not) on
// the keyboard the game was made for: its letters, digits and punctuation, by their
// place. 0 for any other character.
std::uint8_t alt_scan(char character);

// The key that Ctrl gives with the key whose unshifted character is `character`: the
// control characters of the letters and of [ \ ] 6 -, and code 0 with scan code 3 for
// Ctrl with 2. Nothing for any other key.
std::optional<Key> ctrl_key(char character);

// The key a replay-script name stands for: a printable character itself ("A", "%"), a
// key's name in any case ("ENTER", "pgdn"), "CODE:n" (a character code, 1 to 255) or
// "SCAN:n" (code 0 and scan code n, 1 to 255). False if the name stands for none.
bool key_for_name(std::string_view name, Key& key);

// The name a replay script types a key by, which key_for_name reads back as the same key:
// the character itself, the key's name ("ENTER", "F1"), else "CODE:n" or "SCAN:n". Empty
// for code 0 with scan code 0, which no script can type.
std::string key_name(Key key);

}  // namespace kalvorinth
