// SPDX-License-Identifier: MIT
#include "platform/terminal/key_parser.h"

#include "platform/terminal/code_page.h"

namespace kalvorinth {
namespace {

constexpr unsigned char esc = 27;

// Scan codes of the keys without a character.
enum Scan : int {
  shift_tab = 15,
  f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68,
  home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80, page_down = 81,
  insert = 82, del = 83, f11 = 133, f12 = 134,
};

// The scan code that Alt gives with a letter or a digit, as on the keyboard the game
// was made for; 0 for any other character.
int alt_scan(unsigned char c) {
  static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int row_start[] = {16, 30, 44};
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  for (int r = 0; r < 3; ++r) {
    const std::size_t at = rows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return row_start[r] + static_cast<int>(at);
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

// The scan code of a "CSI n ~" sequence, 0 when n names no key.
int tilde_scan(int n) {
  switch (n) {
    case 1: case 7: return home;
    case 2: return insert;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return page_up;
    case 6: return page_down;
    case 11: return f1;
    case 12: return f2;
    case 13: return f3;
    case 14: return f4;
    case 15: return f5;
    case 17: return f6;
    case 18: return f7;
    case 19: return f8;
    case 20: return f9;
    case 21: return f10;
    case 23: return f11;
    case 24: return f12;
    default: return 0;
  }
}

// The scan code of a sequence's final letter, shared by the CSI and SS3 forms.
int letter_scan(unsigned char final) {
  switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    case 'Z': return shift_tab;
    default: return 0;
  }
}

}  // namespace

void KeyParser::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size() && !interrupted_) {
    const std::size_t used = take_item(at);
    if (used == 0) break;
    at += used;
  }
  if (interrupted_) at = pending_.size();
  pending_.erase(0, at);
}

void KeyParser::expire() {
  if (pending_.size() == 1 && static_cast<unsigned char>(pending_[0]) == esc) push_code(esc);
  else if (pending_.size() == 2 && static_cast<unsigned char>(pending_[0]) == esc && pending_[1] == 'O')
    push_scan(alt_scan('O'));
  pending_.clear();
}

std::size_t KeyParser::take_item(std::size_t at) {
  const auto b = static_cast<unsigned char>(pending_[at]);
  if (b == esc) {
    if (at + 1 >= pending_.size()) return 0;
    const auto next = static_cast<unsigned char>(pending_[at + 1]);
    if (next == '[') return take_csi(at);
    if (next == 'O') return take_ss3(at);
    if (next < 0x20) {
      // Esc typed before Esc, Enter or Ctrl-C: the Esc is a key of its own.
      push_code(esc);
      return 1;
    }
    if (const int scan = alt_scan(next)) push_scan(scan);
    return 2;
  }
  if (b == 3) {
    interrupted_ = true;
    return 1;
  }
  if (b >= 0x80) return take_utf8(at);
  if (b == 127) push_code(8);  // the Backspace key of most terminals
  else if (b != 0) push_code(b);
  return 1;
}

// ESC [ parameters intermediates final. The console's own F1 to F5 are ESC [ [ A to E.
std::size_t KeyParser::take_csi(std::size_t at) {
  std::size_t i = at + 2;
  if (i < pending_.size() && pending_[i] == '[') {
    if (i + 1 >= pending_.size()) return 0;
    const auto final = static_cast<unsigned char>(pending_[i + 1]);
    if (final >= 'A' && final <= 'E') push_scan(f1 + (final - 'A'));
    return i + 2 - at;
  }
  int first_number = -1;
  int number = -1;
  for (; i < pending_.size(); ++i) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    if (c >= '0' && c <= '9') {
      number = (number < 0 ? 0 : number * 10) + (c - '0');
      if (number > 9999) number = 9999;
      continue;
    }
    if (c == ';' || c == ':') {
      if (first_number < 0) first_number = number < 0 ? 1 : number;
      number = -1;
      continue;
    }
    // rxvt ends the "n ~" keys with "$", "^" or "@" when Shift, Ctrl or both are held.
    const bool rxvt_end = c == '$' || c == '^' || c == '@';
    if (c >= 0x20 && c <= 0x3F && !rxvt_end) continue;  // other parameter and intermediate bytes
    if ((c < 0x40 || c > 0x7E) && !rxvt_end) return i - at;  // broken off: drop what came so far
    if (first_number < 0) first_number = number;
    // Modifiers (the parameters after the first) are not told apart: Shift, Ctrl or
    // Alt with one of these keys gives the key itself.
    int scan = 0;
    if (c == '~' || rxvt_end) scan = tilde_scan(first_number);
    else if (first_number <= 1) scan = letter_scan(c);
    if (scan != 0) push_scan(scan);
    return i + 1 - at;
  }
  return 0;
}

// ESC O final: the cursor keys in application mode, F1 to F4, and the keypad.
std::size_t KeyParser::take_ss3(std::size_t at) {
  std::size_t i = at + 2;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') ++i;  // a modifier
  if (i >= pending_.size()) return 0;
  const auto final = static_cast<unsigned char>(pending_[i]);
  if (const int scan = letter_scan(final)) push_scan(scan);
  else if (final == 'M') push_code(13);
  else if (final >= 'j' && final <= 'y') push_code("*+,-./0123456789"[final - 'j']);
  else if (final == 'X') push_code('=');
  return i + 1 - at;
}

std::size_t KeyParser::take_utf8(std::size_t at) {
  const auto lead = static_cast<unsigned char>(pending_[at]);
  std::size_t length = 0;
  std::uint32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u;
  else return 1;  // not the start of a character: dropped
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= pending_.size()) return 0;
    const auto next = static_cast<unsigned char>(pending_[at + k]);
    if ((next & 0xC0) != 0x80) return k;  // cut short: drop the broken part
    c = (c << 6) | (next & 0x3Fu);
  }
  // A character the code page lacks cannot be typed into the game.
  if (const unsigned char code = code_for_unicode(c); code >= 128) push_code(code);
  return length;
}

}  // namespace kalvorinth
