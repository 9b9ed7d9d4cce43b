// SPDX-License-Identifier: MIT
#include "platform/terminal/pixels.h"

#include <algorithm>

#include "platform/kit/png.h"
#include "platform/terminal/colours.h"

namespace kalvorinth {
namespace {

// Kitty's image numbers for the tiles start here, out of the way of small numbers other
// programs in the same terminal may use.
constexpr unsigned first_image_id = 7100;
// Kitty takes an image's data in pieces of at most 4096 base64 bytes.
constexpr std::size_t kitty_chunk = 4096;

void append_run(std::string& out, char sixel, int count) {
  if (count >= 4) {
    out.push_back('!');
    append_number(out, static_cast<unsigned>(count));
    out.push_back(sixel);
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

void move_cursor(int row, int column, std::string& out) {
  out += "\x1b[";
  append_number(out, static_cast<unsigned>(row + 1));
  out.push_back(';');
  append_number(out, static_cast<unsigned>(column + 1));
  out.push_back('H');
}

}  // namespace

void append_sixel(const std::uint8_t* pixels, int width, int height, const std::array<Rgb, 4>& colours,
                  std::string& out) {
  // Square pixels, and pixels left alone where a colour's bit is clear (every pixel is
  // set by one of the four colours).
  out += "\x1bP0;1;0q\"1;1;";
  append_number(out, static_cast<unsigned>(width));
  out.push_back(';');
  append_number(out, static_cast<unsigned>(height));
  for (unsigned n = 0; n < 4; ++n) {
    const Rgb c = colours[n];
    out.push_back('#');
    append_number(out, n);
    out += ";2;";
    append_number(out, (c.r * 100u + 127u) / 255u);
    out.push_back(';');
    append_number(out, (c.g * 100u + 127u) / 255u);
    out.push_back(';');
    append_number(out, (c.b * 100u + 127u) / 255u);
  }
  std::string line;
  for (int band = 0; band * 6 < height; ++band) {
    if (band > 0) out.push_back('-');
    bool first = true;
    for (int colour = 0; colour < 4; ++colour) {
      line.clear();
      int last_set = -1;
      for (int x = 0; x < width; ++x) {
        unsigned bits = 0;
        for (int k = 0; k < 6 && band * 6 + k < height; ++k) {
          if (pixels[(band * 6 + k) * width + x] == colour) bits |= 1u << k;
        }
        line.push_back(static_cast<char>('?' + bits));
        if (bits != 0) last_set = x;
      }
      if (last_set < 0) continue;
      if (!first) out.push_back('$');
      first = false;
      out.push_back('#');
      append_number(out, static_cast<unsigned>(colour));
      for (int x = 0; x <= last_set;) {
        int run = 1;
        while (x + run <= last_set && line[static_cast<std::size_t>(x + run)] == line[static_cast<std::size_t>(x)]) ++run;
        append_run(out, line[static_cast<std::size_t>(x)], run);
        x += run;
      }
    }
  }
  out += "\x1b\\";
}

void append_base64(std::string_view data, std::string& out) {
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(digits[(v >> shift) & 63]);
  }
  if (i < data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out.push_back(digits[(v >> 18) & 63]);
    out.push_back(digits[(v >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? digits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
}

void PixelPicture::place(const PixelPlacement& placement) {
  placement_ = placement;
  source_x_.resize(static_cast<std::size_t>(placement.width));
  source_y_.resize(static_cast<std::size_t>(placement.height));
  for (int x = 0; x < placement.width; ++x)
    source_x_[static_cast<std::size_t>(x)] = x * Screen::width / placement.width;
  for (int y = 0; y < placement.height; ++y)
    source_y_[static_cast<std::size_t>(y)] = y * Screen::height / placement.height;
  const int tile_width = tile_columns * placement.cell_width;
  const int tile_height = tile_rows * placement.cell_height;
  tiles_across_ = (placement.width + tile_width - 1) / tile_width;
  tiles_down_ = (placement.height + tile_height - 1) / tile_height;
  shown_known_ = false;
}

void PixelPicture::paint(const Screen& screen, const std::array<Rgb, 4>& colours, std::string& out) {
  if (placement_.width <= 0 || placement_.height <= 0) return;
  const bool all = !shown_known_ || colours != shown_colours_;
  const int tile_width = tile_columns * placement_.cell_width;
  const int tile_height = tile_rows * placement_.cell_height;
  screen_ = &screen;
  for (int ty = 0; ty < tiles_down_; ++ty) {
    const int y0 = source_y_[static_cast<std::size_t>(ty * tile_height)];
    const int y1 = source_y_[static_cast<std::size_t>(std::min(placement_.height, (ty + 1) * tile_height) - 1)];
    for (int tx = 0; tx < tiles_across_; ++tx) {
      const int x0 = source_x_[static_cast<std::size_t>(tx * tile_width)];
      const int x1 = source_x_[static_cast<std::size_t>(std::min(placement_.width, (tx + 1) * tile_width) - 1)];
      bool changed = all;
      for (int y = y0; y <= y1 && !changed; ++y) {
        const std::size_t at = static_cast<std::size_t>(y * Screen::width);
        changed = !std::equal(screen.pixels().begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x0)),
                              screen.pixels().begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x1) + 1),
                              shown_.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(x0)));
      }
      if (changed) send_tile(tx, ty, colours, out);
    }
  }
  shown_.assign(screen.pixels().begin(), screen.pixels().end());
  shown_colours_ = colours;
  shown_known_ = true;
  screen_ = nullptr;
}

void PixelPicture::send_tile(int tile_x, int tile_y, const std::array<Rgb, 4>& colours, std::string& out) {
  const int tile_width = tile_columns * placement_.cell_width;
  const int tile_height = tile_rows * placement_.cell_height;
  const int x0 = tile_x * tile_width, y0 = tile_y * tile_height;
  const int width = std::min(placement_.width - x0, tile_width);
  const int height = std::min(placement_.height - y0, tile_height);
  tile_pixels_.resize(static_cast<std::size_t>(width * height));
  std::uint8_t* p = tile_pixels_.data();
  for (int y = 0; y < height; ++y) {
    const int sy = source_y_[static_cast<std::size_t>(y0 + y)];
    for (int x = 0; x < width; ++x) *p++ = static_cast<std::uint8_t>(screen_->pixel(source_x_[static_cast<std::size_t>(x0 + x)], sy) & 3);
  }
  move_cursor(placement_.row + tile_y * tile_rows, placement_.column + tile_x * tile_columns, out);
  if (protocol_ == PixelProtocol::Sixel) {
    append_sixel(tile_pixels_.data(), width, height, colours, out);
    return;
  }
  const unsigned id = first_image_id + static_cast<unsigned>(tile_y * tiles_across_ + tile_x);
  // The tile's old image goes first, with its placement.
  out += "\x1b_Ga=d,d=I,q=2,i=";
  append_number(out, id);
  out += "\x1b\\";
  std::string encoded;
  append_base64(png_of_colours(tile_pixels_, width, height, colours), encoded);
  for (std::size_t at = 0; at < encoded.size(); at += kitty_chunk) {
    const bool more = at + kitty_chunk < encoded.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,q=2,C=1,i=";
      append_number(out, id);
      out.push_back(',');
    }
    out += more ? "m=1;" : "m=0;";
    out.append(encoded, at, kitty_chunk);
    out += "\x1b\\";
  }
}

void PixelPicture::remove_kitty_images(std::string& out) { out += "\x1b_Ga=d,d=A,q=2\x1b\\"; }

}  // namespace kalvorinth
