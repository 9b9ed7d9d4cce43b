// SPDX-License-Identifier: MIT
#include "platform/sdl/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvorinth::sdl {
namespace {

std::uint32_t packed(Rgb c) { return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// a towards b by weight 256ths, each channel rounded.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  const auto w = static_cast<std::uint32_t>(weight);
  const std::uint32_t red_blue = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w + 0x800080u) >> 8 & 0xFF00FFu;
  const std::uint32_t green = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w + 0x008000u) >> 8 & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

std::vector<Tap> frame_taps(int picture, int prescale, int frame) {
  const int blown = picture * prescale;
  std::vector<Tap> taps(static_cast<std::size_t>(frame));
  for (int i = 0; i < frame; ++i) {
    // The middle of the frame's pixel, in the blown-up picture's pixels, between the
    // middles of the two it lies between.
    const double at = std::clamp((i + 0.5) * blown / frame - 0.5, 0.0, static_cast<double>(blown - 1));
    const int below = static_cast<int>(at);
    const int above = std::min(below + 1, blown - 1);
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = below / prescale;
    tap.second = above / prescale;
    tap.weight = tap.first == tap.second ? 0 : static_cast<int>(std::lround((at - below) * 256));
    if (tap.weight == 0) tap.second = tap.first;
    if (tap.weight == 256) tap = {tap.second, tap.second, 0};
  }
  return taps;
}

void FrameScaler::resize(int picture_w, int picture_h, const Layout& layout) {
  picture_w_ = picture_w;
  picture_h_ = picture_h;
  width_ = layout.frame.w;
  height_ = layout.frame.h;
  columns_ = frame_taps(picture_w, layout.prescale_x, width_);
  rows_ = frame_taps(picture_h, layout.prescale_y, height_);
  wide_.assign(static_cast<std::size_t>(picture_h) * static_cast<std::size_t>(width_), 0);
  frame_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  whole_ = true;
}

void FrameScaler::make_wide_row(const Frame& picture, int row) {
  const Rgb* in = picture.rgb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(picture_w_);
  std::uint32_t* out = wide_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
  for (int x = 0; x < width_; ++x) {
    const Tap& tap = columns_[static_cast<std::size_t>(x)];
    out[x] = mix(packed(in[tap.first]), packed(in[tap.second]), tap.weight);
  }
}

RowSpan FrameScaler::update(const Frame& picture) {
  if (picture.width != picture_w_ || picture.height != picture_h_ || width_ == 0 || height_ == 0) return {};
  const auto row_pixels = static_cast<std::size_t>(picture_w_);
  std::vector<bool> changed(static_cast<std::size_t>(picture_h_), whole_);
  bool any = whole_;
  if (!whole_) {
    for (int row = 0; row < picture_h_; ++row) {
      const std::size_t at = static_cast<std::size_t>(row) * row_pixels;
      changed[static_cast<std::size_t>(row)] =
          std::memcmp(picture.rgb.data() + at, last_.data() + at, row_pixels * sizeof(Rgb)) != 0;
      any |= changed[static_cast<std::size_t>(row)];
    }
  }
  if (!any) return {};
  for (int row = 0; row < picture_h_; ++row)
    if (changed[static_cast<std::size_t>(row)]) make_wide_row(picture, row);
  RowSpan span{height_, 0};
  for (int y = 0; y < height_; ++y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    if (!changed[static_cast<std::size_t>(tap.first)] && !changed[static_cast<std::size_t>(tap.second)]) continue;
    const std::uint32_t* a = wide_.data() + static_cast<std::size_t>(tap.first) * static_cast<std::size_t>(width_);
    const std::uint32_t* b = wide_.data() + static_cast<std::size_t>(tap.second) * static_cast<std::size_t>(width_);
    std::uint32_t* out = frame_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    if (tap.weight == 0) {
      std::memcpy(out, a, static_cast<std::size_t>(width_) * sizeof(std::uint32_t));
    } else {
      for (int x = 0; x < width_; ++x) out[x] = mix(a[x], b[x], tap.weight);
    }
    span.first = std::min(span.first, y);
    span.end = y + 1;
  }
  last_ = picture.rgb;
  whole_ = false;
  return span;
}

}  // namespace kalvorinth::sdl
