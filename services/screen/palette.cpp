// SPDX-License-Identifier: MIT
#include "services/screen/palette.h"

#include <array>

#include "services/screen/screen.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

// Colours 1 to 3 of each palette, as indices into the sixteen; the bright forms add 8.
constexpr std::array<int, 3> odd_palette{3, 5, 7};   // cyan, magenta, light grey
constexpr std::array<int, 3> even_palette{2, 4, 6};  // green, red, brown

}  // namespace

Rgb background_rgb(int background) { return adapter_colours[static_cast<std::size_t>(background & 0x0F)]; }

Rgb colour_rgb(const Screen& screen, int colour_number) {
  if (colour_number <= 0) return background_rgb(screen.background());
  const auto& palette = (screen.palette() % 2 == 1) ? odd_palette : even_palette;
  const bool bright = screen.background() >= 8;
  const int index = palette[static_cast<std::size_t>((colour_number > 3 ? 3 : colour_number) - 1)];
  return adapter_colours[static_cast<std::size_t>(index + (bright ? 8 : 0))];
}

}  // namespace kalvorinth
