// SPDX-License-Identifier: MIT
#pragma once
// The graphics screen as real pixels, for terminals that show images: sixel, or the
// kitty graphics protocol (as PNG). The picture is scaled by whole source pixels (each
// image pixel takes the colour of the screen pixel it falls in, so every edge stays sharp)
// and cut into tiles of whole cells; a frame sends only the tiles whose pixels changed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/forms.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

struct PixelPlacement {
  int column = 0;  // the picture's top-left cell
  int row = 0;
  int width = 0;  // its size in pixels
  int height = 0;
  int cell_width = 0;  // the size of one cell in pixels
  int cell_height = 0;
  friend constexpr bool operator==(const PixelPlacement&, const PixelPlacement&) = default;
};

class PixelPicture {
 public:
  // Tiles are this many cells across and down.
  static constexpr int tile_columns = 8;
  static constexpr int tile_rows = 4;

  explicit PixelPicture(PixelProtocol protocol) : protocol_(protocol) {}

  // Where the picture goes; every tile is sent again at the next paint.
  void place(const PixelPlacement& placement);
  // Appends the tiles that differ from what the terminal shows. Each tile moves the
  // cursor to its top-left cell; the cursor's place is unknown afterwards.
  void paint(const Screen& screen, const std::array<Rgb, 4>& colours, std::string& out);
  // Appends what takes kitty's images away (it keeps them until told; clearing the
  // screen takes sixel images away).
  static void remove_kitty_images(std::string& out);

  PixelProtocol protocol() const { return protocol_; }

 private:
  void send_tile(int tile_x, int tile_y, const std::array<Rgb, 4>& colours, std::string& out);

  PixelProtocol protocol_;
  PixelPlacement placement_{};
  int tiles_across_ = 0;
  int tiles_down_ = 0;
  std::vector<int> source_x_;  // the screen column of each image column
  std::vector<int> source_y_;
  // The pixels last sent; on the heap, so that a picture made afresh (a new form, a new
  // size) takes no 64 KB of the stack.
  std::vector<std::uint8_t> shown_ = std::vector<std::uint8_t>(Screen::width * Screen::height);
  std::array<Rgb, 4> shown_colours_{};
  bool shown_known_ = false;
  std::vector<std::uint8_t> tile_pixels_;  // colour numbers of the tile being sent
  const Screen* screen_ = nullptr;
};

// The encodings, for the tests and the benchmark: a sixel image of colour numbers 0 to 3
// (one register each; kitty's are PNGs of them, platform/kit/png.h), and base64.
void append_sixel(const std::uint8_t* pixels, int width, int height, const std::array<Rgb, 4>& colours,
                  std::string& out);
void append_base64(std::string_view data, std::string& out);

}  // namespace kalvorinth
