// SPDX-License-Identifier: MIT
#pragma once
// Test helpers: a rectangle of the screen as rows of characters, "#" for colour 3,
// "." for colour 0 and the digit for colours 1 and 2.

#include <string>
#include <vector>

#include "services/screen/screen.h"

namespace kalvorinth {

inline std::vector<std::string> screen_rows(const Screen& screen, int left, int top, int width, int height) {
  std::vector<std::string> rows;
  for (int y = top; y < top + height; ++y) {
    std::string row;
    for (int x = left; x < left + width; ++x) {
      const int c = screen.pixel(x, y);
      row.push_back(c == 3 ? '#' : c == 0 ? '.' : static_cast<char>('0' + c));
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<Point> set_pixels(const Screen& screen, int colour = 3) {
  std::vector<Point> points;
  for (int x = 0; x < Screen::width; ++x)
    for (int y = 0; y < Screen::height; ++y)
      if (screen.pixel(x, y) == colour) points.push_back({x, y});
  return points;
}

inline Screen graphics_screen() {
  Screen screen;
  screen.set_screen_mode(1);
  return screen;
}

}  // namespace kalvorinth
