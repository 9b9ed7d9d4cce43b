// SPDX-License-Identifier: MIT
// The line code against the line rule written out plainly, for a table of lines in every
// direction, on and off the screen; then random lines against the line code the screen had
// before it carried the rule incrementally. KALVORINTH_LINES_SEED repeats a random run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "screen_rows.h"
#include "services/screen/screen.h"

namespace kalvorinth {
namespace {

bool on_screen(int x, int y) { return x >= 0 && x < Screen::width && y >= 0 && y < Screen::height; }

// The rule: the line is drawn from its left end; along the major axis pixel k (0 to the
// major extent) has the minor coordinate start + floor(k * minor / major + 3/4), that is
// floor((4 k minor + 3 major) / (4 major)); of those pixels the ones on the screen are set.
std::vector<Point> plain_rule(Point p1, Point p2) {
  if (p2.x < p1.x) std::swap(p1, p2);
  const std::int64_t dx = p2.x - p1.x;
  const std::int64_t ady = std::abs(p2.y - p1.y);
  const int step = p2.y >= p1.y ? 1 : -1;
  const bool steep = ady >= dx;
  const std::int64_t major = steep ? ady : dx;
  const std::int64_t minor = steep ? dx : ady;
  std::vector<Point> pixels;
  for (std::int64_t k = 0; k <= major; ++k) {
    const std::int64_t offset = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
    const auto x = static_cast<int>(p1.x + (steep ? offset : k));
    const auto y = static_cast<int>(p1.y + step * (steep ? k : offset));
    if (on_screen(x, y)) pixels.push_back({x, y});
  }
  std::sort(pixels.begin(), pixels.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return pixels;
}

TEST(LineRule, TableOfLinesInEveryOctantOnAndOffTheScreen) {
  const Point c{160, 100};
  const std::vector<std::pair<Point, Point>> lines = {
      // The eight octants from the centre, their borders (45 degrees, level and upright),
      // and slopes just either side of 45 degrees.
      {c, {167, 103}}, {c, {163, 107}}, {c, {157, 107}}, {c, {153, 103}},
      {c, {153, 97}},  {c, {157, 93}},  {c, {163, 93}},  {c, {167, 97}},
      {c, {165, 105}}, {c, {155, 105}}, {c, {155, 95}},  {c, {165, 95}},
      {c, {170, 100}}, {c, {150, 100}}, {c, {160, 110}}, {c, {160, 90}},
      {c, {171, 110}}, {c, {170, 111}}, {c, {149, 90}},  {c, {150, 89}},
      {{0, 0}, {4, 1}}, {{8, 96}, {12, 104}}, {{0, 0}, {319, 1}}, {{0, 0}, {1, 199}}, {{0, 199}, {319, 0}},
      // Lines of one pixel: on the screen, at its corners, and just off it.
      {c, c}, {{0, 0}, {0, 0}}, {{319, 199}, {319, 199}}, {{-1, 5}, {-1, 5}}, {{320, 5}, {320, 5}}, {{5, 200}, {5, 200}},
      // Wholly off the screen: beside each edge, and past a corner inside the bounds.
      {{-20, 10}, {-1, 150}}, {{320, 10}, {400, 90}}, {{10, -50}, {300, -1}}, {{10, 200}, {300, 260}},
      {{-10, 5}, {5, -10}}, {{314, -10}, {330, 5}}, {{-8, 190}, {8, 206}},
      // Partly off the screen: across one edge, across two, and from far outside through it.
      {{-10, 50}, {400, 50}}, {{100, -30}, {100, 230}}, {{-50, 20}, {40, 60}}, {{300, 190}, {340, 215}},
      {{10, 5}, {300, -20}}, {{200, 190}, {190, 260}}, {{-30000, -30000}, {30000, 30000}},
      {{100, -500}, {120, 700}}, {{-500, 50}, {800, 60}}, {{-32768, -32768}, {32767, 32767}},
      {{-32768, 199}, {32767, 0}}, {{-1, -1}, {320, 200}}, {{319, -3}, {316, 3}},
  };
  // Level rows of every short length, on the screen and cut by its edges.
  std::vector<std::pair<Point, Point>> all = lines;
  for (int n = 1; n <= 20; ++n) {
    all.push_back({{40, 50}, {40 + n - 1, 50}});
    all.push_back({{-n, 60}, {n - 1, 60}});
  }
  for (const auto& [from, to] : all) {
    for (const bool reverse : {false, true}) {
      const Point a = reverse ? to : from, b = reverse ? from : to;
      Screen screen = graphics_screen();
      screen.line(a, b, 2);
      EXPECT_EQ(set_pixels(screen, 2), plain_rule(a, b))
          << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")";
      EXPECT_EQ(screen.last_point(), b);
      EXPECT_EQ(screen.drawing_colour(), 2);
    }
  }
}

// The line code as the screen had it before the rule was carried along the line: one
// division per pixel, each pixel checked against the screen.
void line_as_before(std::array<std::uint8_t, Screen::width * Screen::height>& canvas, Point p1, Point p2,
                    std::uint8_t colour) {
  const auto plot = [&](std::int64_t x, std::int64_t y) {
    if (x >= 0 && x < Screen::width && y >= 0 && y < Screen::height)
      canvas[static_cast<std::size_t>(y * Screen::width + x)] = colour;
  };
  if (p2.x < p1.x) std::swap(p1, p2);
  const std::int64_t dx = p2.x - p1.x;
  const std::int64_t ady = std::abs(p2.y - p1.y);
  const int step = p2.y >= p1.y ? 1 : -1;
  if ((p1.x < 0 && p2.x < 0) || (p1.x >= Screen::width && p2.x >= Screen::width)) return;
  if ((p1.y < 0 && p2.y < 0) || (p1.y >= Screen::height && p2.y >= Screen::height)) return;
  if (dx == 0 || ady >= dx) {
    const std::int64_t to_top = step > 0 ? -p1.y : p1.y - (Screen::height - 1);
    const std::int64_t to_bottom = step > 0 ? (Screen::height - 1) - p1.y : p1.y;
    const std::int64_t first = std::max<std::int64_t>(0, to_top);
    const std::int64_t last = std::min<std::int64_t>(ady, to_bottom);
    for (std::int64_t k = first; k <= last; ++k) {
      const std::int64_t minor = dx == 0 ? 0 : (4 * k * dx + 3 * ady) / (4 * ady);
      plot(p1.x + minor, p1.y + step * k);
    }
  } else {
    const std::int64_t first = std::max<std::int64_t>(0, -p1.x);
    const std::int64_t last = std::min<std::int64_t>(dx, (Screen::width - 1) - p1.x);
    for (std::int64_t k = first; k <= last; ++k) {
      const std::int64_t minor = (4 * k * ady + 3 * dx) / (4 * dx);
      plot(p1.x + k, p1.y + step * minor);
    }
  }
}

// Both draw the same lines in turn, in colours 1 to 3 by turns, onto pictures that start
// alike; after each line the rows it may touch must still be alike, and the whole picture
// every so often.
TEST(LineRule, RandomLinesMatchTheLineCodeOfBefore) {
  const char* given = std::getenv("KALVORINTH_LINES_SEED");
  const std::uint32_t seed = given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : 20240611u;
  std::cout << "random lines: KALVORINTH_LINES_SEED=" << seed << std::endl;
  std::mt19937 random(seed);
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Short lines about the screen and across its edges, long ones far beyond it, and now and
  // then an end at the limits of 16 bits.
  const auto random_point = [&](int kind) -> Point {
    switch (kind) {
      case 0: return {uniform(-20, Screen::width + 20), uniform(-20, Screen::height + 20)};
      case 1: return {uniform(-700, 1000), uniform(-500, 700)};
      default: return {uniform(-32768, 32767), uniform(-32768, 32767)};
    }
  };
  Screen screen = graphics_screen();
  std::array<std::uint8_t, Screen::width * Screen::height> canvas{};
  constexpr int count = 300000;
  for (int i = 0; i < count; ++i) {
    const int kind = i % 64 == 0 ? 2 : i % 3 == 0 ? 1 : 0;
    const Point a = random_point(kind);
    const Point b = kind == 0 ? Point{a.x + uniform(-24, 24), a.y + uniform(-24, 24)} : random_point(kind);
    const auto colour = static_cast<std::uint8_t>(i % 3 + 1);
    screen.line(a, b, colour);
    line_as_before(canvas, a, b, colour);
    const int top = std::clamp(std::min(a.y, b.y), 0, Screen::height - 1);
    const int bottom = std::clamp(std::max(a.y, b.y), 0, Screen::height - 1);
    const std::size_t from = static_cast<std::size_t>(top) * Screen::width;
    const std::size_t size = static_cast<std::size_t>(bottom - top + 1) * Screen::width;
    const bool rows_alike = std::memcmp(screen.pixels().data() + from, canvas.data() + from, size) == 0;
    const bool all_alike = i % 1000 != 999 || screen.pixels() == canvas;
    if (!rows_alike || !all_alike) {
      FAIL() << "line " << i << " (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ") in colour "
             << int(colour) << " differs; seed " << seed;
    }
  }
  EXPECT_EQ(screen.pixels(), canvas);
}

}  // namespace
}  // namespace kalvorinth
