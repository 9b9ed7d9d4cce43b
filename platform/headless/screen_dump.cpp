// SPDX-License-Identifier: MIT
#include "platform/headless/screen_dump.h"

#include <png.h>

#include <csetjmp>
#include <new>

#include "platform/kit/files.h"
#include "services/screen/frame.h"

namespace kalvorinth {

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

}  // namespace

std::string png_bytes(const Screen& screen) {
  Frame frame;
  render_frame(screen, frame);
  return png_bytes(frame);
}

bool write_frame_png(const Frame& frame, const std::string& path, std::string& error) {
  return write_whole_file(path, png_bytes(frame), error);
}

std::string png_bytes(const Frame& frame) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &bytes, append_png_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    auto* row = reinterpret_cast<png_const_bytep>(&frame.rgb[static_cast<std::size_t>(y * frame.width)]);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string pixels_text(const Screen& screen) {
  std::string text;
  text.reserve(static_cast<std::size_t>((Screen::width + 1) * Screen::height));
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) text.push_back(static_cast<char>('0' + screen.pixel(x, y)));
    text.push_back('\n');
  }
  return text;
}

std::string grid_text(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::text_rows; ++row) {
    text += screen.text_row(row);
    text.push_back('\n');
  }
  return text;
}

bool write_shot(const Screen& screen, const std::string& folder, const std::string& name, std::string& error) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + name;
  if (!write_whole_file(base + ".png", png_bytes(screen), error)) return false;
  if (!write_whole_file(base + ".txt", grid_text(screen), error)) return false;
  if (screen.mode() == ScreenMode::Graphics && !write_whole_file(base + ".pixels", pixels_text(screen), error))
    return false;
  return true;
}

}  // namespace kalvorinth
