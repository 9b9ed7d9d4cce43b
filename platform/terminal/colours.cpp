// SPDX-License-Identifier: MIT
#include "platform/terminal/colours.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace kalvorinth {
namespace {

constexpr std::uint32_t palette_256_flag = 0x2000000;
constexpr std::uint32_t palette_16_flag = 0x3000000;

// The sixteen standard colours in SGR order (black, red, green, yellow, blue, magenta,
// cyan, white, then the bright forms), in the adapter's shades: SGR's bits are red,
// green, blue from the lowest, the adapter's blue, green, red.
constexpr std::array<Rgb, 16> standard_colours = [] {
  std::array<Rgb, 16> colours{};
  for (unsigned n = 0; n < 16; ++n) colours[n] = adapter_colours[((n & 1) << 2) | (n & 0xA) | ((n & 4) >> 2)];
  return colours;
}();
static_assert(standard_colours[3] == Rgb{0xAA, 0x55, 0x00}, "SGR's yellow is the adapter's brown");

constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};

int distance(Rgb a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view value_of(EnvironmentLookup lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// Terminals known to show 24-bit colour, by the names they give themselves.
bool known_true_colour(EnvironmentLookup lookup) {
  const std::string_view term = value_of(lookup, "TERM");
  // tmux takes 24-bit colour in any case: it passes it on, or converts it for the
  // terminal outside.
  if (!value_of(lookup, "TMUX").empty() || starts_with(term, "tmux")) return true;
  for (std::string_view name : {"xterm-kitty", "xterm-ghostty", "wezterm", "foot", "alacritty", "contour", "iterm2"}) {
    if (starts_with(term, name)) return true;
  }
  if (ends_with(term, "-direct") || ends_with(term, "-truecolor")) return true;
  const std::string_view program = value_of(lookup, "TERM_PROGRAM");
  for (std::string_view name : {"iTerm.app", "WezTerm", "vscode", "ghostty"}) {
    if (program == name) return true;
  }
  // VTE's terminals since 0.36, Konsole and Windows Terminal.
  if (std::atoi(std::string(value_of(lookup, "VTE_VERSION")).c_str()) >= 3600) return true;
  return !value_of(lookup, "KONSOLE_VERSION").empty() || !value_of(lookup, "WT_SESSION").empty();
}

ColourDepth depth_from_environment(EnvironmentLookup lookup) {
  const std::string_view colorterm = value_of(lookup, "COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::TrueColour;
  if (known_true_colour(lookup)) return ColourDepth::TrueColour;
  const std::string_view term = value_of(lookup, "TERM");
  if (term.find("256col") != std::string_view::npos) return ColourDepth::Palette256;
  // Every xterm since long shows the 256 colours; its older relatives say how many they have.
  if (term == "xterm" || (starts_with(term, "xterm-") && term.find("color") == std::string_view::npos))
    return ColourDepth::Palette256;
  return ColourDepth::Palette16;
}

}  // namespace

ColourChoice choose_colours(TerminalColours flag, EnvironmentLookup lookup) {
  switch (flag) {
    case TerminalColours::TrueColour: return {ColourDepth::TrueColour, ColourScheme::Colours};
    case TerminalColours::Palette256: return {ColourDepth::Palette256, ColourScheme::Colours};
    case TerminalColours::Palette16: return {ColourDepth::Palette16, ColourScheme::Colours};
    case TerminalColours::None: return {depth_from_environment(lookup), ColourScheme::FourShades};
    case TerminalColours::Automatic: break;
  }
  const std::string_view no_colour = value_of(lookup, "NO_COLOR");
  return {depth_from_environment(lookup), no_colour.empty() ? ColourScheme::Colours : ColourScheme::FourShades};
}

int nearest_256(Rgb colour) {
  int best = 16, best_distance = 1 << 30;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        const int d = distance(colour, cube_levels[r], cube_levels[g], cube_levels[b]);
        if (d < best_distance) best = 16 + 36 * r + 6 * g + b, best_distance = d;
      }
    }
  }
  for (int n = 0; n < 24; ++n) {
    const int level = 8 + 10 * n;
    const int d = distance(colour, level, level, level);
    if (d < best_distance) best = 232 + n, best_distance = d;
  }
  return best;
}

int nearest_16(Rgb colour) {
  int best = 0, best_distance = 1 << 30;
  for (int n = 0; n < 16; ++n) {
    const Rgb c = standard_colours[static_cast<std::size_t>(n)];
    const int d = distance(colour, c.r, c.g, c.b);
    if (d < best_distance) best = n, best_distance = d;
  }
  return best;
}

std::uint32_t terminal_colour(Rgb colour, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Palette256: return palette_256_flag | static_cast<std::uint32_t>(nearest_256(colour));
    case ColourDepth::Palette16: return palette_16_flag | static_cast<std::uint32_t>(nearest_16(colour));
    case ColourDepth::TrueColour: break;
  }
  return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

void append_number(std::string& out, unsigned n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out.push_back(digits[--count]);
}

void append_colour_parameters(std::string& out, char layer, std::uint32_t colour) {
  const std::uint32_t kind = colour & 0xF000000;
  const std::uint32_t value = colour & 0xFFFFFF;
  if (colour == default_colour) {
    out.push_back(layer);
    out.push_back('9');
  } else if (kind == palette_16_flag) {
    // 30 to 37 and 40 to 47; the bright forms 90 to 97 and 100 to 107.
    append_number(out, (value < 8 ? 0u : 60u) + (layer == '3' ? 30u : 40u) + (value & 7));
  } else if (kind == palette_256_flag) {
    out.push_back(layer);
    out += "8;5;";
    append_number(out, value);
  } else {
    out.push_back(layer);
    out += "8;2;";
    append_number(out, value >> 16);
    out.push_back(';');
    append_number(out, (value >> 8) & 0xFF);
    out.push_back(';');
    append_number(out, value & 0xFF);
  }
}

}  // namespace kalvorinth
