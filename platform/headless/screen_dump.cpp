// SPDX-License-Identifier: MIT
#include "platform/headless/screen_dump.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "services/screen/frame.h"

namespace kalvorinth {

bool write_png(const Screen& screen, const std::string& path, std::string& error) {
  Frame frame;
  render_frame(screen, frame);
  return write_frame_png(frame, path, error);
}

bool write_frame_png(const Frame& frame, const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = path + ": cannot write the PNG";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    auto* row = reinterpret_cast<png_const_bytep>(&frame.rgb[static_cast<std::size_t>(y * frame.width)]);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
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

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    error = path + ": cannot write the file";
    return false;
  }
  return true;
}

bool write_shot(const Screen& screen, const std::string& folder, const std::string& name, std::string& error) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + name;
  if (!write_png(screen, base + ".png", error)) return false;
  if (!write_text_file(base + ".txt", grid_text(screen), error)) return false;
  if (screen.mode() == ScreenMode::Graphics && !write_text_file(base + ".pixels", pixels_text(screen), error))
    return false;
  return true;
}

}  // namespace kalvorinth
