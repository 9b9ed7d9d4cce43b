// SPDX-License-Identifier: MIT
// The game in a terminal that shows sixel images: Debian's xterm as a VT340, under Xvfb.
// The program finds out by itself that the terminal shows sixel; screenshots of the
// window, scaled back to 320 x 200, must equal the headless replay of the same keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "services/screen/palette.h"
#include "services/screen/screen.h"
#include "tests/support/needs.h"
#include "tests/support/processes.h"
#include "tests/support/screens.h"

namespace kalvorinth {
namespace {

// The terminal's own background, a colour none of the game's.
constexpr Rgb xterm_background{0x20, 0x30, 0x40};

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> rgb;
  Rgb at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// A binary PPM (P6, maximum 255), as ImageMagick writes it.
bool read_ppm(const std::string& data, Shot& shot) {
  std::size_t at = 0;
  auto token = [&]() {
    while (at < data.size() && (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
      if (data[at] == '#') at = data.find('\n', at);
      else ++at;
    }
    const std::size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  if (token() != "P6") return false;
  shot.width = std::atoi(token().c_str());
  shot.height = std::atoi(token().c_str());
  if (token() != "255" || shot.width <= 0 || shot.height <= 0) return false;
  ++at;
  if (data.size() < at + static_cast<std::size_t>(shot.width * shot.height * 3)) return false;
  shot.rgb.resize(static_cast<std::size_t>(shot.width * shot.height));
  for (Rgb& c : shot.rgb) {
    c = {static_cast<std::uint8_t>(data[at]), static_cast<std::uint8_t>(data[at + 1]),
         static_cast<std::uint8_t>(data[at + 2])};
    at += 3;
  }
  return true;
}

int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The box of the pixels in a screenshot that are not the terminal's background: the
// picture; empty where there is none.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};
Box picture_box(const Shot& shot) {
  int left = shot.width, right = -1, top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (distance(shot.at(x, y), xterm_background) < 24) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < left) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The picture in a screenshot, read back at the first image pixel of each screen pixel, as
// colour numbers; '?' for a colour near none of the four.
std::string picture_of(const Shot& shot, const std::array<Rgb, 4>& colours) {
  const Box box = picture_box(shot);
  if (box.width == 0) return {};
  const int left = box.left, top = box.top, width = box.width, height = box.height;
  std::string text;
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      const Rgb c = shot.at(left + (x * width + Screen::width - 1) / Screen::width,
                            top + (y * height + Screen::height - 1) / Screen::height);
      char number = '?';
      for (int n = 0; n < 4; ++n) {
        if (distance(c, colours[static_cast<std::size_t>(n)]) < 24) number = static_cast<char>('0' + n);
      }
      text.push_back(number);
    }
    text.push_back('\n');
  }
  return text;
}

int differences(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return Screen::width * Screen::height;
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

class SixelInXterm : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xterm", "xdotool", "import"}) KALVORINTH_NEED_PROGRAM(tool);
    char pattern[] = "/tmp/kalvorinth-xterm-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(display_.start()) << "Xvfb did not start";
  }
  void TearDown() override {
    xterm_.stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  Ran x(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + display_.name()});
    return run(args);
  }
  Shot shot() {
    const Ran r = x({"import", "-window", window_, "-depth", "8", "ppm:-"});
    Shot shot;
    if (r.status != 0 || !read_ppm(r.out, shot)) return {};
    return shot;
  }
  std::string shot_picture() {
    const Shot taken = shot();
    return taken.width == 0 ? std::string() : picture_of(taken, game_colours());
  }
  // The game in a fresh xterm of this many cells, with flags after --terminal.
  // Each xterm has a class of its own, so that the window of one that is going away is
  // never taken for the next one's. The game starts once the xterm's window is up, as a
  // command typed into a terminal does: an xterm still starting on a busy machine would
  // answer the game's questions after the game has stopped waiting for them.
  void start_xterm(const std::string& cells, const std::string& flags = "") {
    xterm_.stop();
    const std::string go = (dir_ / "go").string();
    std::filesystem::remove(go);
    const std::string command = "while [ ! -e '" + go + "' ]; do sleep 0.05; done; '" KALVORINTH_BINARY "' --terminal " +
                                flags + "; echo $? > '" + (dir_ / "status").string() + "'";
    const std::string window_class = "KalvorinthSixel" + std::to_string(++xterms_);
    xterm_ = Child::start({"xterm", "-ti", "vt340", "-class", window_class, "-geometry", cells + "+0+0", "-bw", "0",
                           "-bg", "#203040", "-fg", "white", "-e", "/bin/sh", "-c", command},
                          {"DISPLAY=" + display_.name(), "KALVORINTH_FIXED_CLOCK=12:00:00.00"});
    ASSERT_GT(xterm_.pid(), 0);
    window_.clear();
    ASSERT_TRUE(eventually([&] {
      const Ran r = x({"xdotool", "search", "--onlyvisible", "--class", window_class});
      window_ = r.out.substr(0, r.out.find('\n'));
      return r.status == 0 && !window_.empty();
    }));
    std::ofstream(go).put('\n');
  }
  void expect_picture(const std::string& expected, const std::string& what) {
    ASSERT_FALSE(expected.empty());
    int count = 0;
    // The picture is scaled by whole source pixels: read back at each screen pixel's first
    // image pixel it gives every pixel exactly (the colours within the sixel's rounding).
    const bool equal = eventually([&] { return (count = differences(shot_picture(), expected)) == 0; });
    EXPECT_TRUE(equal) << what << ": " << count << " pixels differ";
  }

  std::filesystem::path dir_;
  VirtualDisplay display_;
  std::string window_;
  Child xterm_;
  int xterms_ = 0;
};

TEST_F(SixelInXterm, PlaysWithRealPixels) {
  const auto script = dir_ / "script.txt";
  std::ofstream(script) << "shot menu\nkey 1\ntype TEX\nshot question\nkey ESC\n";
  ASSERT_EQ(run({KALVORINTH_BINARY, "--headless", "--script", script.string(), "--shots", (dir_ / "shots").string()}).status, 0);
  start_xterm("100x40");
  expect_picture(read_file(dir_ / "shots" / "menu.pixels"), "the menu");
  x({"xdotool", "mousemove", "--window", window_, "50", "50"});
  x({"xdotool", "windowfocus", "--sync", window_});
  x({"xdotool", "type", "--delay", "20", "1"});
  x({"xdotool", "type", "--delay", "20", "TEX"});
  expect_picture(read_file(dir_ / "shots" / "question.pixels"), "the question with TEX typed");
  x({"xdotool", "key", "Escape"});
  EXPECT_TRUE(eventually([&] { return read_file(dir_ / "status") == "0\n"; }));
}

// xterm's largest sixel image is its window: enlarged, it is asked again, and the picture
// grows to the size a game started at that size gets.
TEST_F(SixelInXterm, PictureGrowsWithTheWindow) {
  const auto script = dir_ / "script.txt";
  std::ofstream(script) << "shot menu\n";
  ASSERT_EQ(run({KALVORINTH_BINARY, "--headless", "--script", script.string(), "--shots", (dir_ / "shots").string()}).status, 0);
  const std::string menu = read_file(dir_ / "shots" / "menu.pixels");
  start_xterm("166x53", "--mute");
  expect_picture(menu, "the menu in a large window");
  const Box large = picture_box(shot());
  start_xterm("80x24", "--mute");
  expect_picture(menu, "the menu in a small window");
  const Box small = picture_box(shot());
  ASSERT_LT(small.width, large.width);
  // In cells, by the window's size hints.
  ASSERT_EQ(x({"xdotool", "windowsize", "--usehints", window_, "166", "53"}).status, 0);
  Box grown;
  EXPECT_TRUE(eventually([&] {
    grown = picture_box(shot());
    return grown.width == large.width && grown.height == large.height;
  })) << "the picture is " << grown.width << " x " << grown.height << ", started at that size " << large.width << " x "
      << large.height;
  expect_picture(menu, "the menu in the enlarged window");
}

}  // namespace
}  // namespace kalvorinth
