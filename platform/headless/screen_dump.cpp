// SPDX-License-Identifier: MIT
#include "platform/headless/screen_dump.h"

#include "platform/kit/files.h"
#include "platform/kit/png.h"
#include "services/screen/frame.h"

namespace kalvorinth {

std::string png_bytes(const Screen& screen) {
  Frame frame;
  render_frame(screen, frame);
  return png_bytes(frame);
}

std::string png_bytes(const Frame& frame) { return png_of_rgb(frame.rgb, frame.width, frame.height); }

bool write_frame_png(const Frame& frame, const std::string& path, std::string& error) {
  return write_whole_file(path, png_bytes(frame), error);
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
