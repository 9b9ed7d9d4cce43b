// SPDX-License-Identifier: MIT
#pragma once
// The window's picture scaled into its frame (layout.h) on the CPU, into the pixels of a
// texture of the frame's size that the renderer then copies as they are: each picture
// pixel blown up by whole numbers (at least the frame's size), then smoothed down into the
// frame as a linear filter does (two taps each way, at the middles of the pixels), so that
// edges stay sharp. Only the frame's rows that a changed picture row reaches are made
// again, so a typed letter costs a few rows, not a frame.

#include <cstdint>
#include <vector>

#include "platform/sdl/layout.h"
#include "services/screen/frame.h"

namespace kalvorinth::sdl {

// Where a pixel of the frame takes its colour from along one axis: two picture pixels and
// the weight of the second, in 256ths.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
};
// The taps of each of `frame` pixels, for `picture` pixels blown up `prescale` times.
std::vector<Tap> frame_taps(int picture, int prescale, int frame);

// Rows [first, end) of the frame.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool empty() const { return end <= first; }
};

class FrameScaler {
 public:
  // For pictures of this size in this layout; the next update() makes the whole frame.
  void resize(int picture_w, int picture_h, const Layout& layout);
  // Makes the rows of the frame that differ with this picture from the last one (all of
  // them after resize()); returns them.
  RowSpan update(const Frame& picture);
  // The frame, as 0xAARRGGBB row by row.
  const std::vector<std::uint32_t>& pixels() const { return frame_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void make_wide_row(const Frame& picture, int row);

  int picture_w_ = 0, picture_h_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<Rgb> last_;             // the picture the frame was made from
  std::vector<std::uint32_t> wide_;   // each picture row at the frame's width
  std::vector<std::uint32_t> frame_;
  bool whole_ = true;
};

}  // namespace kalvorinth::sdl
