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

std::string decode_picture(const TerminalModel& model, Point origin, const std::array<Rgb, 4>& colours) {
  auto number = [&](std::uint32_t c) -> char {
    for (int n = 0; n < 4; ++n) {
      if (packed(colours[static_cast<std::size_t>(n)]) == c) return static_cast<char>('0' + n);
    }
    return '?';
  };
  std::string top_line, bottom_line, text;
  for (int row = 0; row < Screen::height / 2; ++row) {
    top_line.assign(Screen::width, '?');
    bottom_line.assign(Screen::width, '?');
    for (int column = 0; column < Screen::width; ++column) {
      const int x = origin.x + column;
      const int y = origin.y + row;
      if (x >= model.columns() || y >= model.rows()) continue;
      const TerminalModel::Cell& cell = model.at(x, y);
      std::uint32_t top = 0xFFFFFFFF, bottom = 0xFFFFFFFF;
      if (cell.ch == 0x2580) top = cell.fg, bottom = cell.bg;
      else if (cell.ch == 0x2584) top = cell.bg, bottom = cell.fg;
      else if (cell.ch == 0x2588) top = bottom = cell.fg;
      else if (cell.ch == ' ') top = bottom = cell.bg;
      top_line[static_cast<std::size_t>(column)] = number(top);
      bottom_line[static_cast<std::size_t>(column)] = number(bottom);
    }
    text += top_line + '\n' + bottom_line + '\n';
  }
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
