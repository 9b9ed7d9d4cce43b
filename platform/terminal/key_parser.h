// SPDX-License-Identifier: MIT
#pragma once
// The bytes a raw-mode terminal sends, turned into the keys of the game's keyboard
// buffer: characters as their code-page-850 codes, and the escape sequences of the
// cursor, editing and function keys (xterm, rxvt and VT forms, with Shift, Ctrl or Alt)
// as code 0 and a scan code.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "services/input/input.h"

namespace kalvorinth {

class KeyParser {
 public:
  // Takes the bytes of one read. Every complete key goes to keys(); an unfinished
  // escape or UTF-8 sequence waits for the next read or for expire().
  void feed(std::string_view bytes);
  // True while the bytes so far end in an unfinished sequence, a lone Esc included.
  bool pending() const { return !pending_.empty(); }
  // Called when the short wait after an unfinished sequence has run out: a lone Esc
  // is the Esc key, Esc and "O" or "[" is Alt with that key, anything else unfinished is
  // dropped.
  void expire();
  // True once Ctrl-C (byte 3) was read: the terminal's interrupt, never a key.
  bool interrupted() const { return interrupted_; }
  // True once after each Ctrl-Z (byte 26): the terminal's suspend, never a key.
  bool take_suspend() {
    const bool asked = suspend_asked_;
    suspend_asked_ = false;
    return asked;
  }
  std::deque<Key>& keys() { return keys_; }

 private:
  // How many bytes of pending_ from `at` make one item; 0 when the item is unfinished.
  std::size_t take_item(std::size_t at);
  std::size_t take_csi(std::size_t at);
  std::size_t take_ss3(std::size_t at);
  std::size_t take_utf8(std::size_t at);
  std::size_t take_string(std::size_t at);
  void push(std::optional<Key> key) {
    if (key) keys_.push_back(*key);
  }
  void push_code(int code) { keys_.push_back({static_cast<std::uint8_t>(code), 0}); }
  // Esc and a character: Alt with the character's key, if Alt gives that key a scan code.
  void push_alt(char character);

  std::string pending_;
  std::deque<Key> keys_;
  bool interrupted_ = false;
  bool suspend_asked_ = false;
};

}  // namespace kalvorinth
