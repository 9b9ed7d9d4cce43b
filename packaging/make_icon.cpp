// SPDX-License-Identifier: MIT
// Writes the program's icon as a PNG of the given size: make_icon SIZE FILE [maskable|recording].
// Run by the build for the hicolor icon sizes, and by the web build for the page's icons
// (maskable: black to the edges, for the systems that cut icons to a shape of their own), and
// by the Windows build for its recordings' icon (recording);
// the picture comes from the game's map.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/icon.h"
#include "platform/kit/files.h"
#include "platform/kit/png.h"

int main(int argc, char** argv) {
  const std::string_view kind = argc == 4 ? argv[3] : "";
  if ((argc != 3 && argc != 4) || (argc == 4 && kind != "maskable" && kind != "recording")) {
    std::cerr << "usage: make_icon SIZE FILE [maskable|recording]\n";
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 8 || size > 1024) {
    std::cerr << "make_icon: the size must be from 8 to 1024\n";
    return 2;
  }
  const kalvorinth::IconShape shape = kind == "maskable"    ? kalvorinth::IconShape::Maskable
                                      : kind == "recording" ? kalvorinth::IconShape::Recording
                                                            : kalvorinth::IconShape::Tile;
  std::vector<std::uint8_t> rgba = kalvorinth::icon_rgba(size, shape);
  std::string error;
  if (!kalvorinth::write_whole_file(argv[2], kalvorinth::png_of_rgba(rgba, size, size), error)) {
    std::cerr << "make_icon: " << error << "\n";
    return 1;
  }
  return 0;
}
