// SPDX-License-Identifier: MIT
#pragma once
// PNG files of pictures, for the headless run's shots, the terminal's kitty images and the
// icons: one encoder, one failure policy. libpng fails only where memory runs out (the
// pictures are ours and always valid), and that is thrown as std::bad_alloc, as any
// allocation's failure is: no picture is ever sent or written half made or empty.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "services/screen/palette.h"

namespace kalvorinth {

// width x height pixels, row by row from the top.
std::string png_of_rgb(std::span<const Rgb> pixels, int width, int height);
// Four bytes a pixel, the last its opacity.
std::string png_of_rgba(std::span<const std::uint8_t> pixels, int width, int height);
// Colour numbers 0 to 3, with the colours they show: a palette of two bits a pixel.
std::string png_of_colours(std::span<const std::uint8_t> numbers, int width, int height,
                           const std::array<Rgb, 4>& colours);

}  // namespace kalvorinth
