// SPDX-License-Identifier: MIT
#pragma once
// What the window tests share: SDL started on its offscreen video driver and dummy
// audio (no display needed), events as SDL would deliver them, the headless run's screen
// for the same keys, and the comparison of a shown frame with that screen's picture.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/kit/replay_script.h"
#include "platform/sdl/layout.h"
#include "quiz/program.h"
#include "services/screen/frame.h"

namespace kalvorinth::sdl {

// The screen a headless replay of the script leaves.
inline Screen headless_screen(const char* script) {
  Screen screen;
  MusicPlayer music;
  HeadlessGame platform(screen, music, parse_script(script), ".", nullptr);
  run_game(screen, music, platform, platform);
  return screen;
}

inline void PrintTo(const Rect& r, std::ostream* out) { *out << r.w << " x " << r.h << " at " << r.x << "," << r.y; }

inline std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// Compares the middle of every picture pixel's area in a frame shown at `frame` (the shot's
// pixels as 0xRRGGBB by pixel_at) with the picture's own colour. Returns how many differ;
// where the first is, in `first`.
inline int frame_mismatches(const Frame& picture, const std::function<std::uint32_t(int, int)>& pixel_at, Rect frame,
                            std::string* first = nullptr) {
  int mismatches = 0;
  for (int py = 0; py < picture.height; ++py) {
    for (int px = 0; px < picture.width; ++px) {
      const int x = frame.x + (2 * px + 1) * frame.w / (2 * picture.width);
      const int y = frame.y + (2 * py + 1) * frame.h / (2 * picture.height);
      if (pixel_at(x, y) == packed(picture.rgb[static_cast<std::size_t>(py * picture.width + px)])) continue;
      if (mismatches++ == 0 && first) *first = "picture pixel " + std::to_string(px) + "," + std::to_string(py);
    }
  }
  return mismatches;
}

// Events as SDL would deliver them.
inline void push_text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}
inline void push_press(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = keycode;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}
inline void push_close() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

}  // namespace kalvorinth::sdl
