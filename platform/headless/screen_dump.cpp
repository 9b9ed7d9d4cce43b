// SPDX-License-Identifier: MIT
#include "platform/headless/screen_dump.h"

#include <string_view>
#include <vector>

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

bool write_shot(const Screen& screen, const std::string& folder, const std::string& name, PendingFiles& pending,
                std::string& error) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + name;
  const bool graphics = screen.mode() == ScreenMode::Graphics;
  std::vector<OutputFile> set;
  for (const char* extension : {".png", ".txt", ".pixels"}) {
    const std::string_view kind = extension;
    if (kind == ".pixels" && !graphics) break;
    OutputFile& file = set.emplace_back();
    const std::string bytes = kind == ".png" ? png_bytes(screen) : kind == ".txt" ? grid_text(screen) : pixels_text(screen);
    if (!file.open(base + extension, Placement::Temporary) || !file.write(bytes) || !file.complete()) {
      error = file.error();
      return false;
    }
  }
  for (OutputFile& file : set) pending.add(std::move(file));
  if (!graphics) pending.remove_at_commit(base + ".pixels");
  return true;
}

}  // namespace kalvorinth
