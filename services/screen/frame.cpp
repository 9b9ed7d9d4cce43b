// SPDX-License-Identifier: MIT
#include "services/screen/frame.h"

#include "services/screen/font8x8.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

// The frame at a size, its pixels to be written: a frame of that size already is kept as it
// is. It grows by filling, not by resize, which in the page's module (built for size) makes
// a call for each pixel; the pixels are written through a plain pointer for the same reason.
Rgb* sized(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  const auto size = static_cast<std::size_t>(width * height);
  if (frame.rgb.size() != size) frame.rgb.assign(size, Rgb{});
  return frame.rgb.data();
}

}  // namespace

void render_frame(const Screen& screen, Frame& frame) {
  if (screen.mode() == ScreenMode::Graphics) {
    Rgb* out = sized(frame, Screen::width, Screen::height);
    const Rgb colours[4] = {colour_rgb(screen, 0), colour_rgb(screen, 1), colour_rgb(screen, 2),
                            colour_rgb(screen, 3)};
    const auto& pixels = screen.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = colours[pixels[i] & 3];
    return;
  }
  const int columns = screen.text_columns();
  Rgb* out = sized(frame, columns * 8, Screen::text_rows * 8);
  for (int row = 1; row <= Screen::text_rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const FontGlyph& glyph = font_glyph(screen.text_at(row, column));
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool ink = (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
          out[static_cast<std::size_t>(((row - 1) * 8 + y) * frame.width + (column - 1) * 8 + x)] =
              ink ? text_foreground : text_background;
        }
      }
    }
  }
}

}  // namespace kalvorinth
