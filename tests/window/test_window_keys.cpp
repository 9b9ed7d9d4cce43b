// SPDX-License-Identifier: MIT
// The window's keyboard and picture placement, without a display: key and text events
// as SDL delivers them, the frame in windows of several shapes, and the picture scaled
// into it.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/sdl/frame_scaler.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/layout.h"
#include "tests/support/screens.h"

namespace kalvorinth::sdl {
namespace {

SDL_Event press(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = keycode;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

std::vector<Key> read_all(const std::vector<SDL_Event>& events) {
  KeyReader reader;
  std::deque<Key> keys;
  for (const SDL_Event& e : events) reader.handle(e, keys);
  return {keys.begin(), keys.end()};
}

TEST(WindowKeys, PressesWithoutCharacterGiveTheirScanCodes) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    std::uint16_t mod;
    Key key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, {13, 0}},     {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, {13, 0}},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, {27, 0}},     {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {8, 0}},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, {9, 0}},            {SDL_SCANCODE_UP, SDLK_UP, 0, {0, 72}},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, {0, 80}},         {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, {0, 75}},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, {0, 77}},       {SDL_SCANCODE_HOME, SDLK_HOME, 0, {0, 71}},
      {SDL_SCANCODE_END, SDLK_END, 0, {0, 79}},           {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, {0, 73}},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, {0, 81}}, {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, {0, 82}},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, {0, 83}},     {SDL_SCANCODE_F1, SDLK_F1, 0, {0, 59}},
      {SDL_SCANCODE_F10, SDLK_F10, 0, {0, 68}},           {SDL_SCANCODE_F12, SDLK_F12, 0, {0, 134}},
      {SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT, {0, 135}}, {SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, {0, 104}},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, {0, 94}},    {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, {0, 115}},
      // The keypad's cursor keys with Num Lock off.
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, {0, 72}},         {SDL_SCANCODE_KP_1, SDLK_KP_1, 0, {0, 79}},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, {0, 83}},
      // Alt with a key gives the key's scan code; Ctrl with a letter its control character.
      {SDL_SCANCODE_A, SDLK_a, KMOD_LALT, {0, 30}},       {SDL_SCANCODE_Q, SDLK_q, KMOD_LALT, {0, 16}},
      {SDL_SCANCODE_M, SDLK_m, KMOD_LALT, {0, 50}},       {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, {0, 120}},
      {SDL_SCANCODE_0, SDLK_0, KMOD_LALT, {0, 129}},      {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {1, 0}},
      {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, {26, 0}},      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {0, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    const auto key = key_of_press(c.scancode, c.keycode, c.mod);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.key);
  }
}

TEST(WindowKeys, PressesWhoseCharacterComesAsTextGiveNothing) {
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_A, SDLK_a, 0));
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT));
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM));
  // Right Alt is AltGr on many layouts: it types characters.
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT));
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE));
  EXPECT_FALSE(key_of_press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
}

TEST(WindowKeys, TextTypesCodePage850Codes) {
  std::deque<Key> keys;
  // a, Z, space, u-umlaut, e-acute, n-tilde, pound sign, y-umlaut, a CJK character
  // (no code: left out), full stop.
  keys_of_text("aZ \xC3\xBC\xC3\xA9\xC3\xB1\xC2\xA3\xC3\xBF\xE4\xB8\xAD.", keys);
  const std::vector<Key> expected = {{'a', 0}, {'Z', 0}, {' ', 0}, {129, 0}, {130, 0},
                                     {164, 0}, {156, 0}, {152, 0}, {'.', 0}};
  EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), expected);
}

TEST(WindowKeys, EventsBecomeKeysInOrderAndFullScreenKeysStayInTheWindow) {
  const std::vector<Key> keys = read_all({
      press(SDL_SCANCODE_T, SDLK_t), text("t"),
      press(SDL_SCANCODE_LEFT, SDLK_LEFT),
      press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),  // full screen
      press(SDL_SCANCODE_F11, SDLK_F11),                   // full screen
      press(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), text("a"),  // Alt+A: the text is swallowed
      press(SDL_SCANCODE_E, SDLK_e), text("e"),
      text("\xC3\xA9"),  // typed through an input method: text with no key press
      press(SDL_SCANCODE_RETURN, SDLK_RETURN),
  });
  const std::vector<Key> expected = {{'t', 0}, {0, 75}, {0, 30}, {'e', 0}, {130, 0}, {13, 0}};
  EXPECT_EQ(keys, expected);

  KeyReader reader;
  std::deque<Key> none;
  EXPECT_EQ(reader.handle(press(SDL_SCANCODE_F11, SDLK_F11), none), WindowCommand::ToggleFullscreen);
  EXPECT_EQ(reader.handle(press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), none),
            WindowCommand::ToggleFullscreen);
  EXPECT_TRUE(none.empty());
}

TEST(WindowLayout, PictureFillsA4By3FrameLetterboxed) {
  struct Case {
    int out_w, out_h, pic_w, pic_h;
    ScaleMode mode;
    Layout layout;
  };
  const Case cases[] = {
      // The window at start: 3 x 4 blown up, smoothed to 960 x 720.
      {960, 720, 320, 200, ScaleMode::SharpBilinear, {{0, 0, 960, 720}, 3, 4}},
      {960, 720, 640, 200, ScaleMode::SharpBilinear, {{0, 0, 960, 720}, 2, 4}},
      // Wider than 4:3: bars left and right; taller: bars above and below.
      {1920, 1080, 320, 200, ScaleMode::SharpBilinear, {{240, 0, 1440, 1080}, 5, 6}},
      {800, 1000, 320, 200, ScaleMode::SharpBilinear, {{0, 200, 800, 600}, 3, 3}},
      // High DPI: the output in pixels, twice the window's points.
      {1920, 1440, 320, 200, ScaleMode::SharpBilinear, {{0, 0, 1920, 1440}, 6, 8}},
      // Whole-number pixel sizes, as near a pixel 1.2 (text: 2.4) times as tall as wide.
      {1600, 1200, 320, 200, ScaleMode::Integer, {{0, 0, 1600, 1200}, 5, 6}},
      {960, 720, 320, 200, ScaleMode::Integer, {{0, 60, 960, 600}, 3, 3}},
      {1920, 1080, 320, 200, ScaleMode::Integer, {{320, 40, 1280, 1000}, 4, 5}},
      {960, 720, 640, 200, ScaleMode::Integer, {{160, 160, 640, 400}, 1, 2}},
      // Too small for whole numbers: the exact frame.
      {300, 225, 640, 200, ScaleMode::Integer, {{0, 0, 300, 225}, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " for " + std::to_string(c.pic_w));
    const Layout got = frame_layout(c.out_w, c.out_h, c.pic_w, c.pic_h, c.mode);
    EXPECT_EQ(got.frame, c.layout.frame);
    EXPECT_EQ(got.prescale_x, c.layout.prescale_x);
    EXPECT_EQ(got.prescale_y, c.layout.prescale_y);
  }
}

// The first window fits the work area with its title bar and borders, whatever the screen's
// density (the work area in the window's units: points where the system scales), never more
// than 960 x 720 and never less than the frame.
TEST(WindowLayout, FirstWindowIsTheLargestWholeFrameThatFitsTheWorkArea) {
  struct Case {
    const char* screen;
    Rect work_area;
    Borders borders;
    Rect window;
  };
  const Borders windows_frame{31, 8, 8, 8};
  const Case cases[] = {
      // 1280 x 1024 at 144 dots an inch: 853 x 683 points, less a taskbar of 40.
      {"1280x1024 at 150 %", {0, 0, 853, 643}, windows_frame, {106, 93, 640, 480}},
      // 1920 x 1080 at 150 %: 960 x 720 would take the whole height.
      {"1920x1080 at 150 %", {0, 0, 1280, 672}, windows_frame, {320, 107, 640, 480}},
      // 1366 x 768 at 100 %: 720 and a title bar are more than its height less the taskbar.
      {"1366x768 at 100 %", {0, 0, 1366, 728}, windows_frame, {363, 135, 640, 480}},
      {"a large screen", {0, 0, 2560, 1400}, windows_frame, {800, 351, 960, 720}},
      // A second monitor to the right, its taskbar on top.
      {"the second monitor", {1920, 40, 1024, 728}, windows_frame, {2112, 175, 640, 480}},
      {"no borders", {0, 0, 960, 720}, {}, {0, 0, 960, 720}},
      // Smaller than the frame with its borders: the frame, its title bar in the work area.
      {"a tiny screen", {0, 0, 320, 240}, windows_frame, {8, 31, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const Rect got = first_window(c.work_area, c.borders);
    EXPECT_EQ(got, c.window) << got.x << "," << got.y << " " << got.w << "x" << got.h;
  }
  // Asked for more.
  EXPECT_EQ(first_window({0, 0, 2560, 1400}, {}, 4), (Rect{640, 220, 1280, 960}));
}

// A changed picture makes again only the frame's rows it reaches, and they are what the
// whole frame made anew would hold; an unchanged picture makes none. In the frame, each
// picture pixel's middle is its own colour, and a blend lies between its two colours.
TEST(WindowFrame, OnlyChangedRowsAreMadeAgainAndTheyEqualAWholeFrame) {
  struct Case {
    int out_w, out_h;
    ScreenMode mode;
    ScaleMode scale;
  };
  const Case cases[] = {
      {960, 720, ScreenMode::Graphics, ScaleMode::SharpBilinear},
      {1920, 1080, ScreenMode::Graphics, ScaleMode::SharpBilinear},
      {1600, 1200, ScreenMode::Graphics, ScaleMode::Integer},
      {960, 720, ScreenMode::Text, ScaleMode::SharpBilinear},
      {300, 225, ScreenMode::Text, ScaleMode::Integer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + (c.mode == ScreenMode::Text ? " text" : ""));
    Screen screen = question_screen(11);
    if (c.mode == ScreenMode::Text) {
      screen.set_screen_mode(0);
      screen.set_text_width(80);
      screen.print_text("TEXAS", Separator::EndOfLine);
    }
    Frame before, after;
    render_frame(screen, before);
    if (c.mode == ScreenMode::Text) {
      screen.locate(13, 1);
      screen.print_text("AUSTIN", Separator::Semicolon);
    } else {
      screen.set_point({150, 100}, 3);
      screen.set_point({151, 101}, 2);
    }
    render_frame(screen, after);
    const Layout layout = frame_layout(c.out_w, c.out_h, after.width, after.height, c.scale);

    FrameScaler changed, whole;
    changed.resize(after.width, after.height, layout);
    whole.resize(after.width, after.height, layout);
    EXPECT_EQ(changed.update(before).end, layout.frame.h);
    const RowSpan rows = changed.update(after);
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.end - rows.first, layout.frame.h / 10) << "more rows than the change reaches";
    EXPECT_TRUE(changed.update(after).empty());
    whole.update(after);
    EXPECT_EQ(changed.pixels(), whole.pixels());

    const std::vector<Tap> columns = frame_taps(after.width, layout.prescale_x, layout.frame.w);
    const std::vector<Tap> lines = frame_taps(after.height, layout.prescale_y, layout.frame.h);
    int wrong = 0;
    for (int y = 0; y < layout.frame.h; ++y) {
      for (int x = 0; x < layout.frame.w; ++x) {
        const auto at = [&](int px, int py) {
          const Rgb rgb = after.rgb[static_cast<std::size_t>(py * after.width + px)];
          return (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        };
        const Tap& column = columns[static_cast<std::size_t>(x)];
        const Tap& line = lines[static_cast<std::size_t>(y)];
        const std::uint32_t got = whole.pixels()[static_cast<std::size_t>(y * layout.frame.w + x)] & 0xFFFFFFu;
        if (column.weight == 0 && line.weight == 0) {
          wrong += got != at(column.first, line.first);
          continue;
        }
        // Each channel lies between the least and the most of the (up to) four it blends.
        for (int shift : {0, 8, 16}) {
          std::uint32_t low = 255, high = 0;
          for (int px : {column.first, column.second})
            for (int py : {line.first, line.second}) {
              low = std::min(low, at(px, py) >> shift & 0xFF);
              high = std::max(high, at(px, py) >> shift & 0xFF);
            }
          const std::uint32_t channel = got >> shift & 0xFF;
          wrong += channel < low || channel > high;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kalvorinth::sdl
