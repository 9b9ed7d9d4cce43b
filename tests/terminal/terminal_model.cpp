// SPDX-License-Identifier: MIT
#include "tests/terminal/terminal_model.h"

#include <algorithm>
#include <cstdlib>

#include "platform/kit/code_page.h"

namespace kalvorinth {
namespace {

std::vector<int> numbers(std::string_view text) {
  std::vector<int> result;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (c == ';' || c == ':') {
      result.push_back(value);
      value = -1;
    }
  }
  result.push_back(value);
  return result;
}

std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

}  // namespace

TerminalModel::TerminalModel(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

TerminalModel TerminalModel::from_capture(std::string_view capture, int columns, int rows) {
  TerminalModel model(columns, rows);
  model.write(capture);
  return model;
}

void TerminalModel::put(std::uint32_t ch) {
  if (row_ >= rows_ || row_ < 0) return;
  if (column_ < columns_) cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {ch, fg_, bg_};
  if (column_ < columns_) ++column_;
}

void TerminalModel::control_sequence(std::string_view parameters, char final) {
  if (!parameters.empty() && parameters[0] == '?') return;  // private modes change no cell
  const std::vector<int> n = numbers(parameters);
  auto number = [&](std::size_t i, int fallback) { return i < n.size() && n[i] >= 0 ? n[i] : fallback; };
  switch (final) {
    case 'H':
      row_ = std::clamp(number(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(number(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'C':
      column_ = std::min(columns_ - 1, column_ + std::max(1, number(0, 1)));
      break;
    case 'J':
      if (number(0, 0) == 2) std::fill(cells_.begin(), cells_.end(), Cell{' ', fg_, bg_});
      break;
    case 'm':
      for (std::size_t i = 0; i < n.size(); ++i) {
        const int p = n[i] < 0 ? 0 : n[i];
        if (p == 0) {
          fg_ = bg_ = default_colour;
        } else if (p == 39) {
          fg_ = default_colour;
        } else if (p == 49) {
          bg_ = default_colour;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
          fg_ = 0x3000000u | static_cast<std::uint32_t>(p >= 90 ? p - 90 + 8 : p - 30);
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
          bg_ = 0x3000000u | static_cast<std::uint32_t>(p >= 100 ? p - 100 + 8 : p - 40);
        } else if ((p == 38 || p == 48) && number(i + 1, 0) == 5 && i + 2 < n.size()) {
          (p == 38 ? fg_ : bg_) = 0x2000000u | static_cast<std::uint32_t>(number(i + 2, 0));
          i += 2;
        } else if ((p == 38 || p == 48) && number(i + 1, 0) == 2 && i + 4 < n.size()) {
          const std::uint32_t c = (static_cast<std::uint32_t>(number(i + 2, 0)) << 16) |
                                  (static_cast<std::uint32_t>(number(i + 3, 0)) << 8) |
                                  static_cast<std::uint32_t>(number(i + 4, 0));
          (p == 38 ? fg_ : bg_) = c;
          i += 4;
        }
      }
      break;
    default:
      break;
  }
}

void TerminalModel::write(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) < 0x40 ||
                                    static_cast<unsigned char>(bytes[end]) > 0x7E))
        ++end;
      if (end >= bytes.size()) return;
      control_sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (b == '\n') {
      ++row_;
      column_ = 0;
      ++i;
    } else if (b == '\r') {
      column_ = 0;
      ++i;
    } else if (b < 0x20) {
      ++i;
    } else {
      std::uint32_t ch = b;
      std::size_t length = 1;
      if (b >= 0xF0) ch = b & 0x07u, length = 4;
      else if (b >= 0xE0) ch = b & 0x0Fu, length = 3;
      else if (b >= 0xC0) ch = b & 0x1Fu, length = 2;
      for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
        ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
      put(ch);
      i += length;
    }
  }
}

std::string TerminalModel::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) append_utf8(text, at(column, row).ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// The older block characters, each as the part of the cell it fills: x and y are in
// eighths of the cell's width and height, measured at the pixel's centre.
bool older_block(std::uint32_t ch, int x, int y, bool& inside) {
  const bool left = x < 4, top = y < 4;
  switch (ch) {
    case ' ': inside = false; return true;
    case 0x2588: inside = true; return true;
    case 0x2580: inside = top; return true;                   // upper half
    case 0x2584: inside = !top; return true;                  // lower half
    case 0x258C: inside = left; return true;                  // left half
    case 0x2590: inside = !left; return true;                 // right half
    case 0x2582: inside = y >= 6; return true;                // lower one quarter
    case 0x2586: inside = y >= 2; return true;                // lower three quarters
    case 0x1FB82: inside = y < 2; return true;                // upper one quarter
    case 0x1FB85: inside = y < 6; return true;                // upper three quarters
    case 0x1CEA8: inside = left && y < 2; return true;        // left half upper one quarter
    case 0x1CEAB: inside = !left && y < 2; return true;       // right half upper one quarter
    case 0x1CEA3: inside = left && y >= 6; return true;       // left half lower one quarter
    case 0x1CEA0: inside = !left && y >= 6; return true;      // right half lower one quarter
    case 0x1FBE6: inside = left && y >= 2 && y < 6; return true;   // middle left one quarter
    case 0x1FBE7: inside = !left && y >= 2 && y < 6; return true;  // middle right one quarter
    default: break;
  }
  if (ch < 0x2596 || ch > 0x259F) return false;
  // The quadrants: upper left, upper right, lower left, lower right, as named.
  constexpr int quadrants[10] = {0b0100, 0b1000, 0b0001, 0b1101, 0b1001, 0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
  const int q = (top ? (left ? 0 : 1) : (left ? 2 : 3));
  inside = (quadrants[ch - 0x2596] >> q) & 1;
  return true;
}

bool older_pattern(std::uint32_t ch, int width, int height, unsigned& pattern) {
  pattern = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool inside = false;
      if (!older_block(ch, (2 * x + 1) * 4 / width, (2 * y + 1) * 4 / height, inside)) return false;
      if (inside) pattern |= 1u << (y * width + x);
    }
  }
  return true;
}

// The patterns, counting up, that no older character draws.
std::vector<unsigned> new_patterns(int width, int height) {
  std::vector<unsigned> patterns;
  constexpr std::uint32_t older[] = {' ', 0x2588, 0x2580, 0x2584, 0x258C, 0x2590, 0x2582, 0x2586, 0x1FB82, 0x1FB85,
                                     0x1CEA8, 0x1CEAB, 0x1CEA3, 0x1CEA0, 0x1FBE6, 0x1FBE7, 0x2596, 0x2597, 0x2598,
                                     0x2599, 0x259A, 0x259B, 0x259C, 0x259D, 0x259E, 0x259F};
  for (unsigned p = 0; p < (1u << (width * height)); ++p) {
    bool taken = false;
    for (std::uint32_t ch : older) {
      unsigned q = 0;
      // In a 2 x 3 cell only the halves are older than the sextants.
      const bool counts = height == 4 || ch == ' ' || ch == 0x2588 || ch == 0x258C || ch == 0x2590;
      if (counts && older_pattern(ch, width, height, q) && q == p) taken = true;
    }
    if (!taken) patterns.push_back(p);
  }
  return patterns;
}

bool nth_new_pattern(std::uint32_t n, int width, int height, unsigned& pattern) {
  static const std::vector<unsigned> sextants = new_patterns(2, 3);
  static const std::vector<unsigned> octants = new_patterns(2, 4);
  const std::vector<unsigned>& patterns = height == 3 ? sextants : octants;
  if (width != 2 || n >= patterns.size()) return false;
  pattern = patterns[n];
  return true;
}

}  // namespace

bool cell_pattern(std::uint32_t ch, int cell_width, int cell_height, unsigned& pattern) {
  if (cell_width == 2 && cell_height == 3 && ch >= 0x1FB00 && ch <= 0x1FB3B)
    return nth_new_pattern(ch - 0x1FB00, 2, 3, pattern);
  if (cell_width == 2 && cell_height == 4 && ch >= 0x1CD00 && ch <= 0x1CDE5)
    return nth_new_pattern(ch - 0x1CD00, 2, 4, pattern);
  if (cell_width == 2 && cell_height == 4 && ch >= 0x2800 && ch <= 0x28FF) {
    // Braille's dots 1, 2, 3 down the left column, 4, 5, 6 down the right, 7 and 8 below.
    constexpr int dot_x[8] = {0, 0, 0, 1, 1, 1, 0, 1};
    constexpr int dot_y[8] = {0, 1, 2, 0, 1, 2, 3, 3};
    pattern = 0;
    for (int dot = 0; dot < 8; ++dot) {
      if ((ch - 0x2800) & (1u << dot)) pattern |= 1u << (dot_y[dot] * 2 + dot_x[dot]);
    }
    return true;
  }
  return older_pattern(ch, cell_width, cell_height, pattern);
}

std::array<std::uint32_t, 4> packed_colours(const std::array<Rgb, 4>& colours) {
  std::array<std::uint32_t, 4> result{};
  for (std::size_t n = 0; n < 4; ++n) result[n] = packed(colours[n]);
  return result;
}

std::string decode_picture(const TerminalModel& model, Point origin, const std::array<std::uint32_t, 4>& colours,
                           int cell_width, int cell_height) {
  auto number = [&](std::uint32_t c) -> char {
    for (int n = 0; n < 4; ++n) {
      if (colours[static_cast<std::size_t>(n)] == c) return static_cast<char>('0' + n);
    }
    return '?';
  };
  std::vector<std::string> lines(Screen::height, std::string(Screen::width, '?'));
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      const int column = origin.x + x / cell_width;
      const int row = origin.y + y / cell_height;
      if (column >= model.columns() || row >= model.rows()) continue;
      const TerminalModel::Cell& cell = model.at(column, row);
      unsigned pattern = 0;
      if (!cell_pattern(cell.ch, cell_width, cell_height, pattern)) continue;
      const bool fg = (pattern >> ((y % cell_height) * cell_width + x % cell_width)) & 1;
      lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = number(fg ? cell.fg : cell.bg);
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

int count_differences(const std::string& a, const std::string& b, std::string* first) {
  int count = 0;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = i < a.size() ? a[i] : '\0';
    const char cb = i < b.size() ? b[i] : '\0';
    if (ca == cb) continue;
    if (count == 0 && first) {
      const auto line = static_cast<int>(i / (Screen::width + 1));
      const auto column = static_cast<int>(i % (Screen::width + 1));
      *first = std::to_string(column) + "," + std::to_string(line);
    }
    ++count;
  }
  return count;
}

}  // namespace kalvorinth

namespace kalvorinth {

int count_cell_differences(const std::string& shown, const std::string& expected, int cell_width, int cell_height,
                           std::string* first) {
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y * (Screen::width + 1) + x); };
  if (shown.size() != expected.size() || expected.size() != at(0, Screen::height)) return Screen::width * Screen::height;
  int count = 0;
  for (int cy = 0; cy < Screen::height; cy += cell_height) {
    for (int cx = 0; cx < Screen::width; cx += cell_width) {
      const int y_end = std::min(Screen::height, cy + cell_height);
      bool seen[4] = {false, false, false, false};
      for (int y = cy; y < y_end; ++y) {
        for (int x = cx; x < cx + cell_width; ++x) {
          const char c = expected[at(x, y)];
          if (c >= '0' && c <= '3') seen[c - '0'] = true;
        }
      }
      const bool exact = int{seen[0]} + int{seen[1]} + int{seen[2]} + int{seen[3]} <= 2;
      for (int y = cy; y < y_end; ++y) {
        for (int x = cx; x < cx + cell_width; ++x) {
          const char want = expected[at(x, y)];
          if ((exact || want == '3') && shown[at(x, y)] != want) {
            if (count == 0 && first) *first = std::to_string(x) + "," + std::to_string(y);
            ++count;
          }
        }
      }
    }
  }
  return count;
}

}  // namespace kalvorinth

namespace kalvorinth {
namespace {

Rgb rgb_of(std::uint32_t colour, bool foreground) {
  constexpr Rgb sixteen[16] = {{0, 0, 0},       {170, 0, 0},     {0, 170, 0},     {170, 85, 0},
                               {0, 0, 170},     {170, 0, 170},   {0, 170, 170},   {170, 170, 170},
                               {85, 85, 85},    {255, 85, 85},   {85, 255, 85},   {255, 255, 85},
                               {85, 85, 255},   {255, 85, 255},  {85, 255, 255},  {255, 255, 255}};
  const std::uint32_t kind = colour & 0xF000000, value = colour & 0xFFFFFF;
  if (colour == TerminalModel::default_colour) return foreground ? Rgb{170, 170, 170} : Rgb{0, 0, 0};
  if (kind == 0x3000000) return sixteen[value & 15];
  if (kind == 0x2000000) {
    if (value < 16) return sixteen[value];
    if (value >= 232) {
      const auto level = static_cast<std::uint8_t>(8 + 10 * (value - 232));
      return {level, level, level};
    }
    constexpr std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
    return {levels[(value - 16) / 36], levels[(value - 16) / 6 % 6], levels[(value - 16) % 6]};
  }
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Whether the point (fx, fy) of a cell, each from 0 to 1, shows the foreground.
bool covered(std::uint32_t ch, double fx, double fy, int cell_width, int cell_height) {
  unsigned pattern = 0;
  if (ch >= 0x2800 && ch <= 0x28FF && cell_pattern(ch, 2, 4, pattern)) {
    // Round dots in the middle of each of the 2 x 4 places.
    const int column = fx < 0.5 ? 0 : 1, row = std::min(3, static_cast<int>(fy * 4));
    if (!((pattern >> (row * 2 + column)) & 1)) return false;
    const double dx = (fx - (column + 0.5) / 2) * cell_width, dy = (fy - (row + 0.5) / 4) * cell_height;
    const double radius = 0.3 * std::min(cell_width / 2.0, cell_height / 4.0);
    return dx * dx + dy * dy <= radius * radius;
  }
  if ((ch >= 0x1FB00 && ch <= 0x1FB3B) && cell_pattern(ch, 2, 3, pattern))
    return (pattern >> (std::min(2, static_cast<int>(fy * 3)) * 2 + (fx < 0.5 ? 0 : 1))) & 1;
  if (ch >= 0x2581 && ch <= 0x2587) return fy >= 1 - (ch - 0x2580) / 8.0;  // lower eighths
  if (ch >= 0x2589 && ch <= 0x258F) return fx < (8 - (ch - 0x2588)) / 8.0;  // left eighths
  if (ch == 0x2594) return fy < 1 / 8.0;
  if (ch == 0x2595) return fx >= 7 / 8.0;
  bool inside = false;
  if (cell_pattern(ch, 2, 4, pattern)) {
    return (pattern >> (std::min(3, static_cast<int>(fy * 4)) * 2 + (fx < 0.5 ? 0 : 1))) & 1;
  }
  return older_block(ch, static_cast<int>(fx * 8), static_cast<int>(fy * 8), inside) && inside;
}

}  // namespace

void render_terminal(const TerminalModel& model, int cell_width, int cell_height, Frame& frame) {
  frame.width = model.columns() * cell_width;
  frame.height = model.rows() * cell_height;
  frame.rgb.assign(static_cast<std::size_t>(frame.width * frame.height), Rgb{});
  for (int row = 0; row < model.rows(); ++row) {
    for (int column = 0; column < model.columns(); ++column) {
      const TerminalModel::Cell& cell = model.at(column, row);
      const Rgb fg = rgb_of(cell.fg, true), bg = rgb_of(cell.bg, false);
      for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
          const bool on = covered(cell.ch, (x + 0.5) / cell_width, (y + 0.5) / cell_height, cell_width, cell_height);
          frame.rgb[static_cast<std::size_t>((row * cell_height + y) * frame.width + column * cell_width + x)] =
              on ? fg : bg;
        }
      }
    }
  }
}

}  // namespace kalvorinth
