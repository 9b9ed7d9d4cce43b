// SPDX-License-Identifier: MIT
// Draws a tmux pane captured with its colours (capture-pane -e -p) as a PNG, each cell its
// block, sextant, octant or braille shape: the screenshots of the terminal's forms in the
// README are made with it.
//   terminal_capture_png CAPTURE COLUMNS ROWS OUT.png [CELL_WIDTH CELL_HEIGHT]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/screen_dump.h"
#include "tests/terminal/terminal_model.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::cerr << "usage: terminal_capture_png CAPTURE COLUMNS ROWS OUT.png [CELL_WIDTH CELL_HEIGHT]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "terminal_capture_png: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream capture;
  capture << in.rdbuf();
  const int columns = std::atoi(argv[2]), rows = std::atoi(argv[3]);
  const int cell_width = argc == 7 ? std::atoi(argv[5]) : 8, cell_height = argc == 7 ? std::atoi(argv[6]) : 16;
  if (columns <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) {
    std::cerr << "terminal_capture_png: the sizes must be whole numbers above 0\n";
    return 2;
  }
  const kalvorinth::TerminalModel model = kalvorinth::TerminalModel::from_capture(capture.str(), columns, rows);
  kalvorinth::Frame frame;
  kalvorinth::render_terminal(model, cell_width, cell_height, frame);
  std::string error;
  if (!kalvorinth::write_frame_png(frame, argv[4], error)) {
    std::cerr << "terminal_capture_png: " << error << "\n";
    return 1;
  }
  return 0;
}
