// SPDX-License-Identifier: MIT
#include "platform/kit/progress_map.h"

#include <string_view>

#include "quiz/map_facts.h"
#include "quiz/map_screen.h"
#include "services/screen/font8x8.h"

namespace kalvorinth {
namespace {

// The part of the screen the map's outline stands in, with a little sea around it.
constexpr ScreenArea map_crop{28, 16, 225, 135};
constexpr int map_scale = 3;
constexpr int text_scale = 2;
constexpr int glyph_size = 8 * text_scale;
constexpr int margin = 8;
constexpr int gap = 16;
constexpr Rgb sea = adapter_colours[0];
constexpr Rgb outline_colour = adapter_colours[15];
constexpr Rgb text_colour = adapter_colours[15];

// Both edges belong to the crop, hence the + 1: columns 28 to 30 would be 3 columns, not 2.
constexpr int crop_width = map_crop.right - map_crop.left + 1;
constexpr int crop_height = map_crop.bottom - map_crop.top + 1;
constexpr int panel_width = crop_width * map_scale;
constexpr int panel_height = crop_height * map_scale;

// Draws into a picture its caller owns, which must outlive it and have its pixels allocated first.
// Nothing is clipped: a rectangle over the right edge would run into the next row, and one past
// the bottom would write outside the pixels.
struct Canvas {
  Frame& picture;
  void fill(int left, int top, int width, int height, Rgb colour) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) picture.rgb[static_cast<std::size_t>(y * picture.width + x)] = colour;
    }
  }
  void text(int left, int top, std::string_view words) {
    for (const char c : words) {
      const FontGlyph& glyph = font_glyph(static_cast<unsigned char>(c));
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          // The top bit of a glyph's row is its leftmost pixel: column 0 tests 0x80, column 7
          // tests 0x01. Clear bits paint nothing, so what lies under the text shows through.
          if (glyph[static_cast<std::size_t>(row)] & (0x80 >> column))
            fill(left + column * text_scale, top + row * text_scale, text_scale, text_scale, text_colour);
        }
      }
      left += glyph_size;
    }
  }
};

}  // namespace

Rgb knowing_colour(Knowing knowing) {
  // Indexed by the value of Knowing, so the colours must stand in the order of its enumerators; a
  // value above 3 would read past the end.
  constexpr std::array<Rgb, 4> colours{adapter_colours[8], adapter_colours[12], adapter_colours[14],
                                       adapter_colours[10]};
  return colours[static_cast<std::size_t>(knowing)];
}

Frame progress_map(const ProgressRecord& record, std::span<const std::uint8_t> owners) {
  Frame picture;
  picture.width = margin + panel_width + gap + panel_width + margin;
  // The headings' row has a margin above and below it, so the maps start at 8 + 16 + 8 = 32.
  const int map_top = margin + glyph_size + margin;
  const int legend_top = map_top + panel_height + gap;
  picture.height = legend_top + glyph_size + margin;
  picture.rgb.assign(static_cast<std::size_t>(picture.width * picture.height), sea);
  Canvas canvas{picture};

  for (const int mode : {1, 2}) {
    const int left = margin + (mode - 1) * (panel_width + gap);
    canvas.text(left, margin, heading_words(mode));
    for (int y = map_crop.top; y <= map_crop.bottom; ++y) {
      for (int x = map_crop.left; x <= map_crop.right; ++x) {
        // owners is indexed by the screen's full width, not the crop's, so it must reach at least
        // to the crop's last pixel.
        const std::uint8_t owner = owners[static_cast<std::size_t>(y * Screen::width + x)];
        Rgb colour = sea;
        if (owner == MapFacts::outline) {
          colour = outline_colour;
        } else if (owner != MapFacts::outside && owner <= regions_of_mode(mode)) {
          // Regions numbered above the mode's count do not get here and stay sea. A region without
          // an entry in the record is coloured as never asked.
          const RegionProgress* progress = record.find(mode, owner);
          colour = knowing_colour(progress ? knowing_of(*progress) : Knowing::NeverAsked);
        }
        canvas.fill(left + (x - map_crop.left) * map_scale, map_top + (y - map_crop.top) * map_scale, map_scale,
                    map_scale, colour);
      }
    }
  }
  int left = margin;
  for (std::size_t k = 0; k < knowing_names.size(); ++k) {
    canvas.fill(left, legend_top, glyph_size, glyph_size, outline_colour);
    // Two pixels are left on each side, so a 12 by 12 swatch stands in a 16 by 16 frame.
    canvas.fill(left + 2, legend_top + 2, glyph_size - 4, glyph_size - 4, knowing_colour(static_cast<Knowing>(k)));
    left += glyph_size + glyph_size / 2;
    canvas.text(left, legend_top, knowing_names[k]);
    // A name of 5 letters moves the next swatch on by 5 * 16 + 32 = 112 pixels.
    left += static_cast<int>(knowing_names[k].size()) * glyph_size + 2 * glyph_size;
  }
  return picture;
}

}  // namespace kalvorinth
