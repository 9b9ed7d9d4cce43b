// SPDX-License-Identifier: MIT
#include "platform/terminal/key_parser.h"

#include <algorithm>
#include <optional>

#include "platform/kit/code_page.h"
#include "platform/kit/key_table.h"

namespace kalvorinth {
namespace {

constexpr unsigned char esc = 27;

// The key of a "CSI n ~" sequence; nothing when n names no key.
std::optional<NamedKey> tilde_key(int n) {
  switch (n) {
    case 1: case 7: return NamedKey::Home;
    case 2: return NamedKey::Insert;
    case 3: return NamedKey::Delete;
    case 4: case 8: return NamedKey::End;
    case 5: return NamedKey::PageUp;
    case 6: return NamedKey::PageDown;
    case 11: return NamedKey::F1;
    case 12: return NamedKey::F2;
    case 13: return NamedKey::F3;
    case 14: return NamedKey::F4;
    case 15: return NamedKey::F5;
    case 17: return NamedKey::F6;
    case 18: return NamedKey::F7;
    case 19: return NamedKey::F8;
    case 20: return NamedKey::F9;
    case 21: return NamedKey::F10;
    case 23: return NamedKey::F11;
    case 24: return NamedKey::F12;
    default: return std::nullopt;
  }
}

// The key of a sequence's final letter, shared by the CSI and SS3 forms; nothing when the
// letter names no key. Shift with Tab comes as a letter of its own.
std::optional<Key> letter_key(unsigned char final, Held held) {
  switch (final) {
    case 'A': return key_with(NamedKey::Up, held);
    case 'B': return key_with(NamedKey::Down, held);
    case 'C': return key_with(NamedKey::Right, held);
    case 'D': return key_with(NamedKey::Left, held);
    case 'H': return key_with(NamedKey::Home, held);
    case 'F': return key_with(NamedKey::End, held);
    case 'P': return key_with(NamedKey::F1, held);
    case 'Q': return key_with(NamedKey::F2, held);
    case 'R': return key_with(NamedKey::F3, held);
    case 'S': return key_with(NamedKey::F4, held);
    case 'Z': return key_with(NamedKey::Tab, held | Held::Shift);
    default: return std::nullopt;
  }
}

// The modifiers of xterm's modifier parameter: 1 plus the sum of Shift 1, Alt 2 and Ctrl 4.
Held held_of_parameter(int parameter) {
  Held held = Held::Nothing;
  if (parameter < 2) return held;
  const int bits = parameter - 1;
  if (bits & 1) held |= Held::Shift;
  if (bits & 2) held |= Held::Alt;
  if (bits & 4) held |= Held::Ctrl;
  return held;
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
  // Whatever was pending has ended: what is left is a new sequence.
  if (at > 0) held_ = overlong_ = false;
  pending_.erase(0, at);
  trim_overlong();
  if (answers_.answered) expecting_ = false;
}

void KeyParser::trim_overlong() {
  if (pending_.size() <= longest_sequence) return;
  // An unfinished control sequence or string (nothing else grows this long): its first
  // three bytes say how it goes on, and a last Esc may begin its end.
  const bool ends_in_esc = static_cast<unsigned char>(pending_.back()) == esc;
  pending_.resize(3);
  if (ends_in_esc) pending_.push_back(static_cast<char>(esc));
  overlong_ = true;
}

void KeyParser::expire() {
  if (pending_.empty()) return;
  const bool escape = static_cast<unsigned char>(pending_[0]) == esc;
  const bool sequence = escape && pending_.size() >= 3 && (pending_[1] == '[' || pending_[1] == '_');
  if (!held_ && (sequence || expecting_)) {
    // Perhaps the first piece of an answer: it waits longer for the rest.
    held_ = true;
    return;
  }
  if (escape && pending_.size() == 1) push_code(esc);
  else if (escape && pending_.size() == 2) push_alt(pending_[1]);  // Esc and "O", "[" or "_": Alt with that key
  pending_.clear();
  held_ = overlong_ = false;
}

std::size_t KeyParser::take_item(std::size_t at) {
  const auto b = static_cast<unsigned char>(pending_[at]);
  if (b == esc) {
    if (at + 1 >= pending_.size()) return 0;
    const auto next = static_cast<unsigned char>(pending_[at + 1]);
    if (next == '[') return take_csi(at);
    if (next == 'O') return take_ss3(at);
    if (next == '_') return at + 2 < pending_.size() ? take_string(at) : 0;
    if (next < 0x20) {
      // Esc typed before Esc, Enter or Ctrl-C: the Esc is a key of its own.
      push_code(esc);
      return 1;
    }
    if (next == 127) push(key_with(NamedKey::Backspace, Held::Alt));
    else push_alt(static_cast<char>(next));
    return 2;
  }
  if (b == 3) {
    interrupted_ = true;
    return 1;
  }
  if (b == 26) {
    suspend_asked_ = true;
    return 1;
  }
  if (b >= 0x80) return take_utf8(at);
  if (b == 127) push(key_with(NamedKey::Backspace, Held::Nothing));  // the Backspace key of most terminals
  else if (b != 0) push_code(b);
  return 1;
}

// ESC [ parameters intermediates final. The console's own F1 to F5 are ESC [ [ A to E.
// The terminal's answers and reports are control sequences too: read_control_answer()
// tells them, and they are never keys.
std::size_t KeyParser::take_csi(std::size_t at) {
  std::size_t i = at + 2;
  if (i < pending_.size() && pending_[i] == '[') {
    if (i + 1 >= pending_.size()) return 0;
    const auto final = static_cast<unsigned char>(pending_[i + 1]);
    constexpr NamedKey console_keys[] = {NamedKey::F1, NamedKey::F2, NamedKey::F3, NamedKey::F4, NamedKey::F5};
    if (final >= 'A' && final <= 'E') push(key_with(console_keys[final - 'A'], Held::Nothing));
    return i + 2 - at;
  }
  // A sequence of a private marker is an answer: rxvt's ends of keys are no ends there.
  const bool is_private = i < pending_.size() && pending_[i] >= '<' && pending_[i] <= '?';
  // The first number of each of the first two parameters: the key, and its modifiers.
  int numbers[2] = {-1, -1};
  int parameter = 0;
  bool sub_parameter = false;
  for (; i < pending_.size(); ++i) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    if (c >= '0' && c <= '9') {
      if (parameter < 2 && !sub_parameter) {
        int& number = numbers[parameter];
        number = (number < 0 ? 0 : number * 10) + (c - '0');
        if (number > 9999) number = 9999;
      }
      continue;
    }
    if (c == ';') {
      ++parameter;
      sub_parameter = false;
      continue;
    }
    if (c == ':') {
      sub_parameter = true;
      continue;
    }
    // rxvt ends the "n ~" keys with "$", "^" or "@" when Shift, Ctrl or both are held.
    const bool rxvt_end = !is_private && (c == '$' || c == '^' || c == '@');
    if (c >= 0x20 && c <= 0x3F && !rxvt_end) continue;  // other parameter and intermediate bytes
    if ((c < 0x40 || c > 0x7E) && !rxvt_end) return i - at;  // broken off: drop what came so far
    if ((overlong_ && at == 0) || i - at >= longest_sequence) return i + 1 - at;  // too long to be read: dropped
    const std::string_view parameters = std::string_view(pending_).substr(at + 2, i - at - 2);
    const TerminalAnswers before = answers_;
    if (read_control_answer(parameters, static_cast<char>(c), answers_)) {
      new_answers_ = new_answers_ || !(answers_ == before);
      return i + 1 - at;
    }
    Held held = held_of_parameter(numbers[1]);
    if (c == '$' || c == '@') held |= Held::Shift;
    if (c == '^' || c == '@') held |= Held::Ctrl;
    if (c == '~' || rxvt_end) {
      if (const auto key = tilde_key(numbers[0])) push(key_with(*key, held));
    } else if (numbers[0] <= 1) {
      push(letter_key(c, held));
    }
    return i + 1 - at;
  }
  return 0;
}

// ESC O final: the cursor keys in application mode, F1 to F4, and the keypad. Some
// terminals put a modifier parameter before the final.
std::size_t KeyParser::take_ss3(std::size_t at) {
  std::size_t i = at + 2;
  int modifier = 0;
  for (; i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9'; ++i)
    modifier = std::min(9999, modifier * 10 + (pending_[i] - '0'));
  if (i >= pending_.size()) return 0;
  const auto final = static_cast<unsigned char>(pending_[i]);
  if (const auto key = letter_key(final, held_of_parameter(modifier))) push(key);
  else if (final == 'M') push(key_with(NamedKey::Enter, Held::Nothing));
  else if (final >= 'j' && final <= 'y') push_code("*+,-./0123456789"[final - 'j']);
  else if (final == 'X') push_code('=');
  return i + 1 - at;
}

// ESC _ text ST: kitty's answer to the question about its images (it may come late),
// never a key. It ends with ESC \\ or BEL; an Esc before anything else breaks it off, and
// starts what comes next.
std::size_t KeyParser::take_string(std::size_t at) {
  for (std::size_t i = at + 2; i < pending_.size(); ++i) {
    std::size_t end = 0;
    if (pending_[i] == '\a') {
      end = i + 1;
    } else if (static_cast<unsigned char>(pending_[i]) == esc) {
      if (i + 1 >= pending_.size()) return 0;
      if (pending_[i + 1] != '\\') return i - at;
      end = i + 2;
    } else {
      continue;
    }
    if (!(overlong_ && at == 0) && end - at <= longest_sequence) {
      const TerminalAnswers before = answers_;
      read_string_answer(std::string_view(pending_).substr(at + 2, i - at - 2), answers_);
      new_answers_ = new_answers_ || !(answers_ == before);
    }
    return end - at;
  }
  return 0;
}

void KeyParser::push_alt(char character) {
  if (const std::uint8_t scan = alt_scan(character)) keys_.push_back({0, scan});
}

std::size_t KeyParser::take_utf8(std::size_t at) {
  const Utf8Step step = next_utf8(std::string_view(pending_).substr(at));
  // A character the code page lacks cannot be typed into the game.
  if (step.kind == Utf8Step::Kind::Character) {
    if (const unsigned char code = code_for_unicode(step.character); code >= 128) push_code(code);
  }
  return step.length;  // 0 while the character is unfinished
}

}  // namespace kalvorinth
