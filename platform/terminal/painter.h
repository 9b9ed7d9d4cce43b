// SPDX-License-Identifier: MIT
#pragma once
// What the terminal shows of the screen. The graphics mode becomes real pixels where the
// terminal shows images, else the largest exact form of character cells that fits, else a
// scaled picture down to 64 x 20, in the order of the forms' table (forms.h); the text
// mode becomes real text. The scaled picture cannot show the glyphs: there the words the
// game draws are written as characters where they stand (the Screen's record of its
// words), and a graphics screen of printed text alone is shown as that text. Below that, a
// message says what the terminal needs and how to quit. Only what changed since the last
// frame is written again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.h"
#include "platform/terminal/cell_forms.h"
#include "platform/terminal/cell_writer.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/forms.h"
#include "platform/terminal/pixels.h"
#include "services/screen/palette.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The smallest terminal for anything but the message: the scaled picture there still has
// room for every word in its panel, and a text screen of 80 columns folds its longer rows.
constexpr int least_columns = 64;
constexpr int least_rows = 20;
// The largest picture in real pixels, whatever the terminal claims to be: the 4:3 frame
// of a 3840 x 2160 screen, nine times the game's. The fitted picture takes at most a cell
// for each pixel across and two down: more would show nothing more.
constexpr int largest_picture_width = 2880;
constexpr int largest_picture_height = 2160;
constexpr int largest_fit_columns = Screen::width;
constexpr int largest_fit_rows = Screen::height / 2;

struct PainterSettings {
  Form cells = Form::Automatic;  // as --cells names it
  ColourChoice colours{};
  TerminalAbilities abilities{};
};

// Where and how the screen is shown.
struct Layout {
  Form form = Form::Message;  // one that draws, never a choice (auto, pixels)
  Point origin{};             // the top-left cell of the area shown
  int columns = 0;
  int rows = 0;
  PixelPlacement pixels{};  // for the forms of pixels
  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

// The layout for the screen in this mode in a terminal of this size.
Layout choose_layout(ScreenMode mode, int text_columns, TerminalSize size, const PainterSettings& settings);

class TerminalPainter {
 public:
  explicit TerminalPainter(const PainterSettings& settings);

  // The terminal has this size and shows something unknown (it was just entered, resized
  // or continued): the next paint clears it and writes everything.
  void reset(TerminalSize size);
  // Appends the bytes that turn what the terminal shows into what the screen shows, as
  // one synchronised update; appends nothing when nothing changed.
  void paint(const Screen& screen, std::string& out);
  // Appends what takes the painter's images away, before the terminal is left.
  void release(std::string& out);
  // The terminal told more of itself (an answer that came late): the next paint may
  // choose another form.
  void set_abilities(const TerminalAbilities& abilities) { settings_.abilities = abilities; }
  // Words said outside the picture, on a row the terminal has to spare below or above it
  // (none where the picture takes every row); empty for none. The next paint draws the
  // terminal anew with them.
  void set_note(std::string_view note);

  // True while the message stands in for the game: keys typed then are not the game's.
  bool hiding() const { return shown_ && layout_.form == Form::Message; }
  const Layout& layout() const { return layout_; }
  const PainterSettings& settings() const { return settings_; }

  // The cell (0-based column, row) where the top-left corner of an area of this size
  // goes when it is centred in the terminal.
  static Point origin(TerminalSize size, int columns, int rows);
  // The colour a colour number shows in the graphics mode under this painter's scheme.
  Rgb pixel_colour(const Screen& screen, int colour_number) const;

 private:
  void start_over(const Layout& layout, std::string& body);
  void paint_text(const Screen& screen, std::uint32_t fg, std::uint32_t bg, std::string& body);
  void paint_fitted(const Screen& screen, const std::array<std::uint32_t, 4>& colours, std::string& body);
  void paint_message(std::string& body);
  void paint_note(std::string& body);

  PainterSettings settings_;
  TerminalSize size_{};
  Layout layout_{};
  bool shown_ = false;  // layout_ is what the terminal shows
  bool kitty_images_ = false;  // kitty images may be on the terminal
  CellWriter writer_;
  PixelPicture pixels_{PixelProtocol::Sixel};
  FittedPicture fitted_;
  std::vector<std::uint8_t> picture_;  // the fitted picture's pixels, its words left out
  std::vector<Cell> cells_;
  std::string note_;
  bool note_shown_ = false;
};

}  // namespace kalvorinth
