// SPDX-License-Identifier: MIT
// Writes the program's icon as a PNG of the given size: make_icon SIZE FILE.
// Run by the build for the hicolor icon sizes; the picture comes from the game's map.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "packaging/icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_icon SIZE FILE\n";
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 8 || size > 1024) {
    std::cerr << "make_icon: the size must be from 8 to 1024\n";
    return 2;
  }
  std::vector<std::uint8_t> rgba = kalvorinth::icon_rgba(size);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr)) {
    std::cerr << "make_icon: cannot write " << argv[2] << ": " << image.message << "\n";
    return 1;
  }
  return 0;
}
