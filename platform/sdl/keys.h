// SPDX-License-Identifier: MIT
#pragma once
// The window's keyboard: SDL's text input gives the characters, so that every keyboard
// layout types what its keys say; key events give Enter, Esc, Backspace and Tab, and every
// key without a character as code 0 and its scan code (the codes of docs/replay.md).

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "services/input/input.h"

namespace kalvorinth::sdl {

// The keys that one text input event types, in order; characters without a code are left out.
void keys_of_text(std::string_view utf8, std::deque<Key>& keys);

// The key that a key press gives when the press types no text: Enter, Esc, Backspace,
// Tab, Ctrl with a letter, the function, cursor and editing keys, the keypad's cursor keys
// with Num Lock off, Alt combinations. Nothing for a press whose character comes as text.
std::optional<Key> key_of_press(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers);

enum class WindowCommand : std::uint8_t { None, ToggleFullscreen };

// Turns the window's key and text events into keys. A press that gave a key of its own
// swallows the text event that may follow it (Alt with a letter sends both).
class KeyReader {
 public:
  WindowCommand handle(const SDL_Event& event, std::deque<Key>& keys);

 private:
  bool swallow_text_ = false;
};

}  // namespace kalvorinth::sdl
