// SPDX-License-Identifier: MIT
#pragma once
// Where the picture goes in the window. The 320 x 200 graphics picture and the 640 x 200
// text picture both fill a 4:3 frame, as on the displays the game was made for (a
// graphics pixel 1.2 times as tall as wide), letterboxed in a window of another shape.

namespace kalvorinth::sdl {

enum class ScaleMode : unsigned char {
  // The exact 4:3 frame: each pixel first blown up by whole numbers (at least the
  // frame's size), then smoothed down to the frame, so edges stay sharp.
  SharpBilinear,
  // Whole-number pixel sizes as near 4:3 as they come; the frame may be a little off.
  Integer,
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(Rect, Rect) = default;
};

struct Layout {
  Rect frame;           // in the window's pixels (the renderer's output, not points)
  int prescale_x = 1;   // the whole-number blow-up of each picture pixel
  int prescale_y = 1;
};

Layout frame_layout(int output_w, int output_h, int picture_w, int picture_h, ScaleMode mode);

// What a window's frame takes around what it shows: its title bar and its borders.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The first window, where no size was asked for: the largest whole multiple of the 320 x 240
// frame, at most `most` times (960 x 720), that fits the work area (the monitor less its
// taskbar or panels, in the same units as the window's size) with its borders, at least the
// frame itself; centred in the work area, the borders inside it where they fit. Returns the
// window's own place and size, without its borders.
inline constexpr int default_window_scale = 3;
Rect first_window(Rect work_area, Borders borders, int most = default_window_scale);

}  // namespace kalvorinth::sdl
