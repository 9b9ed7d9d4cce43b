// SPDX-License-Identifier: MIT
#pragma once
// The bytes a raw-mode terminal sends, turned into the keys of the game's keyboard
// buffer: characters as their code-page-850 codes, and the escape sequences of the
// cursor, editing and function keys (xterm, rxvt and VT forms, with Shift, Ctrl or Alt)
// as code 0 and a scan code. The terminal's answers to the probe's questions come the
// same way, whenever they come: they are read as answers (probe.h) and never as keys,
// even when one arrives in two pieces with a pause between them.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/probe.h"
#include "services/input/input.h"

namespace kalvorinth {

class KeyParser {
 public:
  // How long an unfinished sequence waits for its rest before it is taken as it stands.
  static constexpr int escape_wait_ms = 50;
  // The longest sequence kept whole; the rest of a longer one is passed over unread.
  static constexpr std::size_t longest_sequence = 512;

  // Takes the bytes of one read. Every complete key goes to keys(), every answer to
  // answers(); an unfinished escape or UTF-8 sequence waits for the next read or for
  // expire().
  void feed(std::string_view bytes);
  // True while the bytes so far end in an unfinished sequence, a lone Esc included.
  bool pending() const { return !pending_.empty(); }
  // How long the unfinished sequence may wait for its rest, from now: wait_ms() after
  // the last feed() or expire() that left it pending, expire() is due.
  int wait_ms() const { return held_ || expecting_ ? answer_wait_ms : escape_wait_ms; }
  // The terminal was asked and has not answered yet: until its device attributes come
  // (or expect_answers(false)), every unfinished sequence waits answer_wait_ms, so that
  // an answer cut in two after its Esc is not taken for the Esc key.
  void expect_answers(bool expecting) { expecting_ = expecting && !answers_.answered; }
  bool expecting_answers() const { return expecting_; }
  // The terminal is asked again: answers are expected until its device attributes come
  // anew, and what it answers replaces what it said before.
  void ask_again() {
    answers_.answered = false;
    expecting_ = true;
  }
  // Called when that wait has run out. A lone Esc is the Esc key, Esc and "O", "[" or "_"
  // is Alt with that key. A longer control sequence or string is held for the rest of an
  // answer cut in two (answer_wait_ms), then dropped; anything else unfinished is
  // dropped.
  void expire();
  // What the terminal has answered so far, and whether that changed since last asked.
  const TerminalAnswers& answers() const { return answers_; }
  bool take_new_answers() {
    const bool changed = new_answers_;
    new_answers_ = false;
    return changed;
  }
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

  // An unfinished sequence grown past longest_sequence: its middle is let go.
  void trim_overlong();

  std::string pending_;
  bool held_ = false;      // pending_ is a sequence whose short wait ran out
  bool expecting_ = false;
  bool overlong_ = false;  // pending_ is the start of a sequence too long to read
  TerminalAnswers answers_;
  bool new_answers_ = false;
  std::deque<Key> keys_;
  bool interrupted_ = false;
  bool suspend_asked_ = false;
};

}  // namespace kalvorinth
