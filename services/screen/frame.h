// SPDX-License-Identifier: MIT
#pragma once
// The picture a screen shows, as colour numbers or as RGB: 320 x 200 in the graphics
// mode, and the text mode's characters drawn with the 8 x 8 font (640 x 200 at 80
// columns, 320 x 200 at 40). Every back-end and the screen dumps present this picture.

#include <cstdint>
#include <vector>

#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<Rgb> rgb;  // row by row from the top
};

// Fills frame with the screen's picture, reusing its storage.
void render_frame(const Screen& screen, Frame& frame);

}  // namespace kalvorinth
