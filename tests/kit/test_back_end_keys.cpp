// SPDX-License-Identifier: MIT
// The window and the terminal give the same keys for the same presses: each press as SDL
// reports it and as a terminal sends it, against the key text of its replay-script name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/key_table.h"
#include "platform/sdl/keys.h"
#include "platform/terminal/key_parser.h"

namespace kalvorinth {
namespace {

struct Press {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  std::uint16_t mod;
  std::string bytes;  // what an xterm (or rxvt) sends for the same press
  std::string name;
};

TEST(BackEndKeys, WindowAndTerminalAgree) {
  constexpr std::uint16_t shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT;
  const std::vector<Press> presses = {
      {SDL_SCANCODE_UP, SDLK_UP, 0, "\x1b[A", "UP"},
      {SDL_SCANCODE_UP, SDLK_UP, ctrl, "\x1b[1;5A", "SCAN:141"},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, alt, "\x1b[1;3D", "SCAN:155"},
      {SDL_SCANCODE_HOME, SDLK_HOME, shift, "\x1b[1;2H", "HOME"},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, shift, "\x1b[3;2~", "DEL"},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, alt, "\x1b[3;3~", "SCAN:163"},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, ctrl, "\x1b[5;5~", "SCAN:132"},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, shift, "\x1b[2$", "INS"},         // rxvt
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, ctrl, "\x1b[6^", "SCAN:118"},  // rxvt
      {SDL_SCANCODE_F1, SDLK_F1, shift, "\x1b[1;2P", "SCAN:84"},
      {SDL_SCANCODE_F1, SDLK_F1, ctrl, "\x1b[11^", "SCAN:94"},
      {SDL_SCANCODE_F2, SDLK_F2, shift, "\x1bO2Q", "SCAN:85"},
      {SDL_SCANCODE_F4, SDLK_F4, alt, "\x1b[1;3S", "SCAN:107"},
      {SDL_SCANCODE_F5, SDLK_F5, 0, "\x1b[15~", "F5"},
      {SDL_SCANCODE_F10, SDLK_F10, ctrl | shift, "\x1b[21;6~", "SCAN:103"},  // Ctrl wins over Shift
      {SDL_SCANCODE_F11, SDLK_F11, alt, "\x1b[23;3~", "SCAN:139"},
      {SDL_SCANCODE_F12, SDLK_F12, 0, "\x1b[24~", "F12"},
      {SDL_SCANCODE_F12, SDLK_F12, shift, "\x1b[24;2~", "SCAN:136"},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, "\t", "TAB"},
      {SDL_SCANCODE_TAB, SDLK_TAB, shift, "\x1b[Z", "SCAN:15"},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "\r", "ENTER"},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, "\x1b", "ESC"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, "\x7f", "BACKSPACE"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, alt, "\x1b\x7f", "SCAN:14"},
      // Alt with a letter, digit or punctuation key: the scan code of the key's place.
      {SDL_SCANCODE_A, SDLK_a, alt, "\x1b" "a", "SCAN:30"},
      {SDL_SCANCODE_A, SDLK_a, alt | shift, "\x1b" "A", "SCAN:30"},
      {SDL_SCANCODE_Q, SDLK_q, alt, "\x1b" "q", "SCAN:16"},
      {SDL_SCANCODE_M, SDLK_m, alt, "\x1b" "m", "SCAN:50"},
      {SDL_SCANCODE_O, SDLK_o, alt, "\x1b" "O", "SCAN:24"},
      {SDL_SCANCODE_1, SDLK_1, alt | shift, "\x1b" "!", "SCAN:120"},
      {SDL_SCANCODE_0, SDLK_0, alt, "\x1b" "0", "SCAN:129"},
      {SDL_SCANCODE_MINUS, SDLK_MINUS, alt, "\x1b" "-", "SCAN:130"},
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, alt, "\x1b" "=", "SCAN:131"},
      {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, alt, "\x1b" "[", "SCAN:26"},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, alt, "\x1b" "]", "SCAN:27"},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, alt, "\x1b" ";", "SCAN:39"},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, alt, "\x1b" "'", "SCAN:40"},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, alt, "\x1b" "`", "SCAN:41"},
      {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, alt, "\x1b" "\\", "SCAN:43"},
      {SDL_SCANCODE_COMMA, SDLK_COMMA, alt, "\x1b" ",", "SCAN:51"},
      {SDL_SCANCODE_PERIOD, SDLK_PERIOD, alt, "\x1b" ".", "SCAN:52"},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, alt | shift, "\x1b" "?", "SCAN:53"},
      // Ctrl with a letter or bracket: its control character.
      {SDL_SCANCODE_A, SDLK_a, ctrl, "\x01", "CODE:1"},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, ctrl, "\x1d", "CODE:29"},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.name + " from " + SDL_GetScancodeName(press.scancode));
    Key expected;
    ASSERT_TRUE(key_for_name(press.name, expected));

    const auto window = sdl::key_of_press(press.scancode, press.keycode, press.mod);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(key_text(*window), key_text(expected));

    KeyParser terminal;
    terminal.feed(press.bytes);
    terminal.expire();  // a lone Esc, or Esc and "[", ends only when the wait runs out
    ASSERT_EQ(terminal.keys().size(), 1u);
    EXPECT_EQ(key_text(terminal.keys().front()), key_text(expected));
  }
}

}  // namespace
}  // namespace kalvorinth
