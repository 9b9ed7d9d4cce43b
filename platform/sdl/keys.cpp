// SPDX-License-Identifier: MIT
#include "platform/sdl/keys.h"

#include <array>

namespace kalvorinth::sdl {
namespace {

// The characters of code page 850 from 128 to 255, as Unicode code points.
constexpr std::array<char32_t, 128> cp850_high{{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
}};

constexpr Key extended(std::uint8_t scan) { return Key{0, scan}; }

// Scan codes of the keys without a character, plain and with Shift, Ctrl or Alt
// (0 where the combination gives nothing).
struct ExtendedKey {
  SDL_Scancode scancode;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 32> extended_keys{{
    {SDL_SCANCODE_F1, 59, 84, 94, 104},    {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},    {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},    {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},   {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},   {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139}, {SDL_SCANCODE_F12, 134, 136, 138, 140},
    {SDL_SCANCODE_HOME, 71, 71, 119, 151}, {SDL_SCANCODE_UP, 72, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132, 153}, {SDL_SCANCODE_LEFT, 75, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157}, {SDL_SCANCODE_END, 79, 79, 117, 159},
    {SDL_SCANCODE_DOWN, 80, 80, 145, 160}, {SDL_SCANCODE_PAGEDOWN, 81, 81, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162}, {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
    // The keypad's cursor block, when Num Lock is off (with it on the keys type digits).
    {SDL_SCANCODE_KP_7, 71, 71, 119, 0},   {SDL_SCANCODE_KP_8, 72, 72, 141, 0},
    {SDL_SCANCODE_KP_9, 73, 73, 132, 0},   {SDL_SCANCODE_KP_4, 75, 75, 115, 0},
    {SDL_SCANCODE_KP_6, 77, 77, 116, 0},   {SDL_SCANCODE_KP_1, 79, 79, 117, 0},
    {SDL_SCANCODE_KP_2, 80, 80, 145, 0},   {SDL_SCANCODE_KP_3, 81, 81, 118, 0},
    {SDL_SCANCODE_KP_0, 82, 82, 146, 0},   {SDL_SCANCODE_KP_PERIOD, 83, 83, 147, 0},
}};

bool on_keypad(SDL_Scancode s) { return s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_PERIOD; }

// The scan codes of the letter, digit and punctuation keys by their place on the
// keyboard, as Alt with that key gives them.
std::uint8_t alt_scan(SDL_Scancode s) {
  constexpr std::array<std::uint8_t, 26> letters{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return letters[static_cast<std::size_t>(s - SDL_SCANCODE_A)];
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return static_cast<std::uint8_t>(120 + (s - SDL_SCANCODE_1));
  switch (s) {
    case SDL_SCANCODE_MINUS: return 130;
    case SDL_SCANCODE_EQUALS: return 131;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 165;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    default: return 0;
  }
}

char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at++);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (byte(at++) & 0x3F);
  }
  return c;
}

}  // namespace

std::optional<std::uint8_t> cp850_code(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < cp850_high.size(); ++i) {
    if (cp850_high[i] == c) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

void keys_of_text(std::string_view utf8, std::deque<Key>& keys) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (const auto code = cp850_code(next_code_point(utf8, at))) keys.push_back(Key{*code, 0});
  }
}

std::optional<Key> key_of_press(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
  const bool shift = modifiers & KMOD_SHIFT;
  const bool ctrl = modifiers & KMOD_CTRL;
  // Right Alt is AltGr on many layouts, where it types characters: only left Alt combines.
  const bool alt = (modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE)) && !ctrl;
  const bool num_lock = modifiers & KMOD_NUM;

  for (const ExtendedKey& k : extended_keys) {
    if (k.scancode != scancode) continue;
    if (on_keypad(scancode) && num_lock && !shift) return std::nullopt;  // a digit or "." comes as text
    const std::uint8_t scan = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
    if (scan == 0) return std::nullopt;
    return extended(scan);
  }
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return extended(28);
      return Key{static_cast<std::uint8_t>(ctrl ? 10 : 13), 0};
    case SDL_SCANCODE_ESCAPE: return Key{27, 0};
    case SDL_SCANCODE_BACKSPACE:
      if (alt) return extended(14);
      return Key{static_cast<std::uint8_t>(ctrl ? 127 : 8), 0};
    case SDL_SCANCODE_TAB:
      if (alt) return std::nullopt;
      if (ctrl) return extended(148);
      if (shift) return extended(15);
      return Key{9, 0};
    default: break;
  }
  if (alt) {
    const std::uint8_t scan = alt_scan(scancode);
    if (scan != 0) return extended(scan);
    return std::nullopt;
  }
  if (ctrl) {
    // Ctrl with a letter types the control character of that letter, by the letter the
    // layout puts on the key.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return Key{static_cast<std::uint8_t>(keycode - SDLK_a + 1), 0};
    switch (keycode) {
      case SDLK_LEFTBRACKET: return Key{27, 0};
      case SDLK_BACKSLASH: return Key{28, 0};
      case SDLK_RIGHTBRACKET: return Key{29, 0};
      case SDLK_6: return Key{30, 0};
      case SDLK_MINUS: return Key{31, 0};
      case SDLK_2: return extended(3);
      default: return std::nullopt;
    }
  }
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
