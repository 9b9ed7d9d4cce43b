// SPDX-License-Identifier: MIT
#include "services/screen/frame.h"

#include "services/screen/font8x8.h"
#include "services/core_rules.h"

namespace kalvorinth {

void render_frame(const Screen& screen, Frame& frame) {
  if (screen.mode() == ScreenMode::Graphics) {
    frame.width = Screen::width;
    frame.height = Screen::height;
    frame.rgb.resize(static_cast<std::size_t>(frame.width * frame.height));
    const Rgb colours[4] = {colour_rgb(screen, 0), colour_rgb(screen, 1), colour_rgb(screen, 2),
                            colour_rgb(screen, 3)};
    const auto& pixels = screen.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) frame.rgb[i] = colours[pixels[i] & 3];
    return;
  }
  const int columns = screen.text_columns();
  frame.width = columns * 8;
  frame.height = Screen::text_rows * 8;
  frame.rgb.resize(static_cast<std::size_t>(frame.width * frame.height));
  for (int row = 1; row <= Screen::text_rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const FontGlyph& glyph = font_glyph(screen.text_at(row, column));
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool ink = (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
          frame.rgb[static_cast<std::size_t>(((row - 1) * 8 + y) * frame.width + (column - 1) * 8 + x)] =
              ink ? text_foreground : text_background;
        }
      }
    }
  }
}

}  // namespace kalvorinth
