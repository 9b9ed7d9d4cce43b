// SPDX-License-Identifier: MIT
#include "packaging/icon.h"

#include <algorithm>
#include <cmath>

#include "quiz/map_screen.h"
#include "quiz/region_table.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {
namespace {

// The map's part of the question screen, below the heading and inside the frame.
constexpr int map_left = 28, map_top = 22, map_right = 232, map_bottom = 124;

Screen map_picture() {
  Screen screen;
  screen.set_screen_mode(1);
  screen.set_colors(0, 1);
  draw_map_screen(screen, 1);
  RegionTable regions;
  load_region_table(regions);
  for (int i = 1; i <= RegionTable::last_state; ++i) fill_map_region(screen, regions, i, 1 + (i % 2));
  return screen;
}

// A triangle pointing right in the lower right corner, white in a black edge, as a player's
// button to play: the sign of a recording to watch. Each pixel is sampled 4 x 4 for its share.
void add_play_sign(std::vector<std::uint8_t>& out, int size) {
  const double left = size * 0.5, right = size * 0.94, top = size * 0.5, bottom = size * 0.94;
  const double edge = std::max(1.0, size / 24.0);
  const auto inside = [&](double x, double y, double grow) {
    const double middle = (top + bottom) / 2;
    const double half = (bottom - top) / 2 * (right - x) / (right - left);
    return x >= left - grow && x <= right + grow && std::abs(y - middle) <= half + grow;
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int white = 0, black = 0;
      constexpr int n = 4;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const double u = x + (sx + 0.5) / n, v = y + (sy + 0.5) / n;
          if (inside(u, v, 0)) ++white;
          else if (inside(u, v, edge)) ++black;
        }
      }
      if (white + black == 0) continue;
      std::uint8_t* px = &out[static_cast<std::size_t>((y * size + x) * 4)];
      const double covered = (white + black) / double(n * n);
      for (int c = 0; c < 3; ++c) {
        const double sign = 255.0 * white / (white + black);
        px[c] = static_cast<std::uint8_t>(std::lround(px[c] * (1 - covered) + sign * covered));
      }
      px[3] = std::max<std::uint8_t>(px[3], static_cast<std::uint8_t>(std::lround(255 * covered)));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> icon_rgba(int size, IconShape shape) {
  const Screen screen = map_picture();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size * size * 4), 0);
  // A black tile with rounded corners, and the map in it at its 4:3 proportions (a
  // screen pixel 1.2 times as tall as wide). A maskable icon is cut to a shape of the
  // system's within a circle of 0.4 of its size: the map's corners stay inside it.
  const bool tile = shape != IconShape::Maskable;
  const double radius = tile ? size / 8.0 : 0.0;
  const double margin = tile ? std::max(1.0, size / 16.0) : size * 0.16;
  const double map_w = size - 2 * margin;
  const double map_h = map_w * (map_bottom - map_top) * 1.2 / (map_right - map_left);
  const double top = (size - map_h) / 2;
  // Each icon pixel is the average of the screen pixels under it (sampled 4 x 4).
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* px = &out[static_cast<std::size_t>((y * size + x) * 4)];
      const double cx = std::clamp(x + 0.5, radius, size - radius);
      const double cy = std::clamp(y + 0.5, radius, size - radius);
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius) continue;  // outside the tile
      double r = 0, g = 0, b = 0;
      constexpr int n = 4;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const double u = (x + (sx + 0.5) / n - margin) / map_w;
          const double v = (y + (sy + 0.5) / n - top) / map_h;
          if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
          const int mx = map_left + static_cast<int>(u * (map_right - map_left));
          const int my = map_top + static_cast<int>(v * (map_bottom - map_top));
          const Rgb c = colour_rgb(screen, screen.pixel(mx, my));
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      px[0] = static_cast<std::uint8_t>(r / (n * n));
      px[1] = static_cast<std::uint8_t>(g / (n * n));
      px[2] = static_cast<std::uint8_t>(b / (n * n));
      px[3] = 255;
    }
  }
  if (shape == IconShape::Recording) add_play_sign(out, size);
  return out;
}

}  // namespace kalvorinth
