// SPDX-License-Identifier: MIT
#include "platform/kit/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace kalvorinth {
namespace {

// One picture to encode: its PNG form, and how each of its rows is written.
struct Picture {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  std::span<const png_color> palette{};
  std::size_t row_bytes = 0;
  const void* pixels = nullptr;
  void (*fill_row)(const Picture& picture, int y, png_byte* row) = nullptr;
};

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// The PNG itself; libpng reports its errors by longjmp, so this frame holds nothing that
// needs destroying.
bool encode(png_structp png, png_infop info, const Picture& picture, png_byte* row, std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_to_string, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
               picture.bit_depth, picture.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty())
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    picture.fill_row(picture, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

std::string png_of(const Picture& picture) {
  std::string bytes;
  std::vector<png_byte> row(picture.row_bytes);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = png && info && encode(png, info, picture, row.data(), &bytes);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::bad_alloc();
  return bytes;
}

void copy_row(const Picture& picture, int y, png_byte* row) {
  std::memcpy(row, static_cast<const png_byte*>(picture.pixels) + static_cast<std::size_t>(y) * picture.row_bytes,
              picture.row_bytes);
}

void pack_colour_numbers(const Picture& picture, int y, png_byte* row) {
  const auto* numbers = static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::size_t>(y * picture.width);
  std::memset(row, 0, picture.row_bytes);
  for (int x = 0; x < picture.width; ++x) row[x / 4] |= static_cast<png_byte>((numbers[x] & 3) << (6 - 2 * (x % 4)));
}

}  // namespace

std::string png_of_rgb(std::span<const Rgb> pixels, int width, int height) {
  static_assert(sizeof(Rgb) == 3, "an Rgb is the three bytes of a PNG pixel");
  return png_of({.width = width, .height = height, .colour_type = PNG_COLOR_TYPE_RGB,
                 .row_bytes = static_cast<std::size_t>(width) * 3, .pixels = pixels.data(), .fill_row = copy_row});
}

std::string png_of_rgba(std::span<const std::uint8_t> pixels, int width, int height) {
  return png_of({.width = width, .height = height, .colour_type = PNG_COLOR_TYPE_RGBA,
                 .row_bytes = static_cast<std::size_t>(width) * 4, .pixels = pixels.data(), .fill_row = copy_row});
}

std::string png_of_colours(std::span<const std::uint8_t> numbers, int width, int height,
                           const std::array<Rgb, 4>& colours) {
  png_color palette[4];
  for (std::size_t n = 0; n < 4; ++n) palette[n] = {colours[n].r, colours[n].g, colours[n].b};
  return png_of({.width = width, .height = height, .colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 2,
                 .palette = palette, .row_bytes = static_cast<std::size_t>(width + 3) / 4, .pixels = numbers.data(),
                 .fill_row = pack_colour_numbers});
}

}  // namespace kalvorinth
