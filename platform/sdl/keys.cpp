// SPDX-License-Identifier: MIT
#include "platform/sdl/keys.h"

#include <array>

#include "platform/kit/code_page.h"
#include "platform/kit/key_table.h"

namespace kalvorinth::sdl {
namespace {

// The window's keys that the key table names.
struct WindowKey {
  SDL_Scancode scancode;
  NamedKey key;
};

constexpr std::array<WindowKey, 37> window_keys{{
    {SDL_SCANCODE_RETURN, NamedKey::Enter},   {SDL_SCANCODE_KP_ENTER, NamedKey::Enter},
    {SDL_SCANCODE_ESCAPE, NamedKey::Esc},     {SDL_SCANCODE_BACKSPACE, NamedKey::Backspace},
    {SDL_SCANCODE_TAB, NamedKey::Tab},        {SDL_SCANCODE_F1, NamedKey::F1},
    {SDL_SCANCODE_F2, NamedKey::F2},          {SDL_SCANCODE_F3, NamedKey::F3},
    {SDL_SCANCODE_F4, NamedKey::F4},          {SDL_SCANCODE_F5, NamedKey::F5},
    {SDL_SCANCODE_F6, NamedKey::F6},          {SDL_SCANCODE_F7, NamedKey::F7},
    {SDL_SCANCODE_F8, NamedKey::F8},          {SDL_SCANCODE_F9, NamedKey::F9},
    {SDL_SCANCODE_F10, NamedKey::F10},        {SDL_SCANCODE_F11, NamedKey::F11},
    {SDL_SCANCODE_F12, NamedKey::F12},        {SDL_SCANCODE_HOME, NamedKey::Home},
    {SDL_SCANCODE_UP, NamedKey::Up},          {SDL_SCANCODE_PAGEUP, NamedKey::PageUp},
    {SDL_SCANCODE_LEFT, NamedKey::Left},      {SDL_SCANCODE_RIGHT, NamedKey::Right},
    {SDL_SCANCODE_END, NamedKey::End},        {SDL_SCANCODE_DOWN, NamedKey::Down},
    {SDL_SCANCODE_PAGEDOWN, NamedKey::PageDown}, {SDL_SCANCODE_INSERT, NamedKey::Insert},
    {SDL_SCANCODE_DELETE, NamedKey::Delete},
    // The keypad's cursor block, when Num Lock is off (with it on the keys type digits).
    {SDL_SCANCODE_KP_7, NamedKey::Home},      {SDL_SCANCODE_KP_8, NamedKey::Up},
    {SDL_SCANCODE_KP_9, NamedKey::PageUp},    {SDL_SCANCODE_KP_4, NamedKey::Left},
    {SDL_SCANCODE_KP_6, NamedKey::Right},     {SDL_SCANCODE_KP_1, NamedKey::End},
    {SDL_SCANCODE_KP_2, NamedKey::Down},      {SDL_SCANCODE_KP_3, NamedKey::PageDown},
    {SDL_SCANCODE_KP_0, NamedKey::Insert},    {SDL_SCANCODE_KP_PERIOD, NamedKey::Delete},
}};

bool on_keypad(SDL_Scancode s) { return s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_PERIOD; }

// The unshifted character of a letter, digit or punctuation key on the keyboard the game
// was made for, by the key's place; 0 for any other key.
char character_at(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<char>('a' + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<char>('1' + (s - SDL_SCANCODE_1));
  switch (s) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
  }
}

}  // namespace

void keys_of_text(std::string_view utf8, std::deque<Key>& keys) {
  while (!utf8.empty()) {
    const Utf8Step step = next_utf8(utf8);
    if (step.kind == Utf8Step::Kind::Unfinished) break;  // cut off at the end: dropped
    if (step.kind == Utf8Step::Kind::Character) {
      const unsigned char code = code_for_unicode(step.character);
      if (code >= 32 && code != 127) keys.push_back(Key{code, 0});
    }
    utf8.remove_prefix(step.length);
  }
}

std::optional<Key> key_of_press(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
  const bool shift = modifiers & KMOD_SHIFT;
  const bool ctrl = modifiers & KMOD_CTRL;
  // Right Alt is AltGr on many layouts, where it types characters: only left Alt combines.
  const bool alt = (modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE)) && !ctrl;
  const bool num_lock = modifiers & KMOD_NUM;

  for (const WindowKey& k : window_keys) {
    if (k.scancode != scancode) continue;
    if (on_keypad(scancode)) {
      if (num_lock && !shift) return std::nullopt;  // a digit or "." comes as text
      if (alt) return std::nullopt;  // Alt with the keypad types a character by its code
    }
    Held held = Held::Nothing;
    if (shift) held |= Held::Shift;
    if (ctrl) held |= Held::Ctrl;
    if (alt) held |= Held::Alt;
    return key_with(k.key, held);
  }
  if (alt) {
    if (const std::uint8_t scan = alt_scan(character_at(scancode))) return Key{0, scan};
    return std::nullopt;
  }
  // Ctrl with a letter types the control character of that letter, by the letter the
  // layout puts on the key.
  if (ctrl && keycode > 0 && keycode < 128) return ctrl_key(static_cast<char>(keycode));
  return std::nullopt;
}

WindowCommand KeyReader::handle(const SDL_Event& event, std::deque<Key>& keys) {
  if (event.type == SDL_TEXTINPUT) {
    if (swallow_text_) {
      swallow_text_ = false;
      return WindowCommand::None;
    }
    keys_of_text(event.text.text, keys);
    return WindowCommand::None;
  }
  if (event.type != SDL_KEYDOWN) return WindowCommand::None;
  swallow_text_ = false;
  const SDL_Keysym& sym = event.key.keysym;
  const bool alt = sym.mod & KMOD_ALT;
  // Full screen is the window's own business: these keys never reach the game.
  if ((alt && (sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER)) ||
      (sym.scancode == SDL_SCANCODE_F11 && !(sym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)))) {
    if (!event.key.repeat) return WindowCommand::ToggleFullscreen;
    return WindowCommand::None;
  }
  if (const auto key = key_of_press(sym.scancode, sym.sym, sym.mod)) {
    keys.push_back(*key);
    swallow_text_ = (sym.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
  }
  return WindowCommand::None;
}

}  // namespace kalvorinth::sdl
