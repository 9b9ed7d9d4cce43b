// SPDX-License-Identifier: MIT
#include "platform/sdl/layout.h"

#include <algorithm>
#include <cmath>

namespace kalvorinth::sdl {
namespace {

Rect centred(int output_w, int output_h, int w, int h) { return {(output_w - w) / 2, (output_h - h) / 2, w, h}; }

int ceil_div(int a, int b) { return (a + b - 1) / b; }

Layout four_by_three(int output_w, int output_h, int picture_w, int picture_h) {
  int w = output_w;
  int h = (output_w * 3 + 2) / 4;
  if (h > output_h) {
    h = output_h;
    w = (output_h * 4 + 1) / 3;
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  return {centred(output_w, output_h, w, h), std::max(1, ceil_div(w, picture_w)), std::max(1, ceil_div(h, picture_h))};
}

}  // namespace

Layout frame_layout(int output_w, int output_h, int picture_w, int picture_h, ScaleMode mode) {
  if (mode == ScaleMode::Integer) {
    // The height of a pixel over its width in a 4:3 frame: 1.2 for 320 x 200, 2.4 for 640 x 200.
    const double aspect = 3.0 * picture_w / (4.0 * picture_h);
    for (int sx = output_w / picture_w; sx >= 1; --sx) {
      const double ideal = aspect * sx;
      int best = 0;
      for (int sy : {static_cast<int>(std::floor(ideal)), static_cast<int>(std::ceil(ideal))}) {
        if (sy < 1 || sy * picture_h > output_h) continue;
        if (best == 0 || std::abs(sy - ideal) < std::abs(best - ideal)) best = sy;
      }
      if (best > 0) return {centred(output_w, output_h, sx * picture_w, best * picture_h), sx, best};
    }
  }
  return four_by_three(output_w, output_h, picture_w, picture_h);
}

Rect first_window(Rect work_area, Borders borders, int most) {
  const int room_w = work_area.w - borders.left - borders.right;
  const int room_h = work_area.h - borders.top - borders.bottom;
  const int scale = std::clamp(std::min(room_w / 320, room_h / 240), 1, std::max(1, most));
  const int w = 320 * scale;
  const int h = 240 * scale;
  // Centred with its borders; where it is larger than the work area, its title bar stays in it.
  const int x = work_area.x + borders.left + std::max(0, (room_w - w) / 2);
  const int y = work_area.y + borders.top + std::max(0, (room_h - h) / 2);
  return {x, y, w, h};
}

}  // namespace kalvorinth::sdl
