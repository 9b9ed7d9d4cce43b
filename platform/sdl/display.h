// SPDX-License-Identifier: MIT
#pragma once
// The window and what it shows: the screen's picture (render_frame) scaled into the 4:3
// frame (frame_scaler.h: only the rows that changed are made again and uploaded), presented
// with vsync when the screen has changed or the window needs it.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdl/frame_scaler.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/x11_watch.h"
#include "services/screen/frame.h"
#include "services/screen/screen.h"

namespace kalvorinth::sdl {

struct DisplaySettings {
  bool fullscreen = false;
  int scale = 0;  // the window is scale x (320 x 240); 0: as large as fits, at most 960 x 720
  ScaleMode mode = ScaleMode::SharpBilinear;
  bool vsync = true;  // off only to measure the frame's own work
  // Where the window was last (the kept settings), where no scale is asked: taken where it
  // lies wholly in a display's work area.
  std::optional<Rect> place = std::nullopt;
};

// Thrown when the window or its renderer cannot be made.
struct DisplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WindowDisplay {
 public:
  static constexpr int default_width = 960;
  static constexpr int default_height = 720;

  explicit WindowDisplay(const DisplaySettings& settings);
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // Draws and presents the screen if it changed since the last time, or if the window
  // was resized, exposed or toggled. Returns whether it presented.
  bool show(const Screen& screen);
  // Draws the screen into the back buffer without presenting it.
  void draw(const Screen& screen);
  void present();
  // What the last draw put in the back buffer, as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> read_pixels(int& width, int& height);

  void toggle_fullscreen();
  bool fullscreen() const;
  // The window's place and size on the desktop, in points, while it is not in full screen.
  std::optional<Rect> windowed_place() const;
  void mark_dirty() { dirty_ = true; }
  // Whether this event says that the window was destroyed from outside.
  bool destroyed_by(const SDL_Event& event) { return x11_->destroyed_by(event); }
  // The renderer's output size in pixels (larger than the window's size in points on a
  // high-DPI display).
  void output_size(int& width, int& height) const;
  Layout current_layout() const { return layout_; }
  SDL_Window* window() const { return window_; }

 private:
  void set_fullscreen(bool on);

  ScaleMode mode_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<X11Watch> x11_;
  bool fullscreen_ = false;  // while the window covers its display itself
  SDL_Rect windowed_{};  // where the window was before it covered its display itself
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the frame at its size in the window
  int picture_w_ = 0, picture_h_ = 0;
  Layout layout_;
  Frame frame_;
  FrameScaler scaler_;
  std::uint64_t shown_version_ = 0;
  bool dirty_ = true;
};

}  // namespace kalvorinth::sdl
