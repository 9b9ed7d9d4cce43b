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

}  // namespace kalvorinth::sdl
