// SPDX-License-Identifier: MIT
// The program: reads the flags, picks a back-end and plays the game on it.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/kit/settings.h"
#include "platform/options.h"

namespace {

constexpr const char* usage_text =
    "usage: kalvorinth [--window | --terminal] [--fullscreen] [--scale N] [--integer-scale]\n"
    "                  [--mute] [--volume N]\n"
    "       kalvorinth --headless --script FILE [--shots DIR] [--trace FILE] [--wav FILE]\n"
    "       kalvorinth --help | --version\n"
    "\n"
    "A geography quiz: name the states, or their capitals, on an outline map.\n"
    "\n"
    "  --window          play in a desktop window (the default where a display is reachable)\n"
    "  --terminal        play in this terminal (the default without a display)\n"
    "  --fullscreen      start the window in full screen (Alt+Enter or F11 toggles it)\n"
    "  --scale N         make the window N times the 320 x 240 frame\n"
    "  --integer-scale   whole-number pixel sizes instead of the exact 4:3 frame\n"
    "  --mute            no sound\n"
    "  --volume N        loudness from 0 to 100 (default 40)\n"
    "  --headless        replay a script with no display, keyboard or speaker\n"
    "  --script FILE     the replay script (see docs/replay.md)\n"
    "  --shots DIR       where the script's shots are written (default: here)\n"
    "  --trace FILE      write what happened as JSON Lines\n"
    "  --wav FILE        write the tunes as a 48 kHz 16-bit mono WAV file\n"
    "  --help            this text\n"
    "  --version         the program's version\n";

int usage_error(const std::string& message) {
  std::cerr << "kalvorinth: " << message << "\n" << usage_text;
  return 2;
}

bool parse_int(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using kalvorinth::Backend;
  kalvorinth::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    } else if (arg == "--version") {
      std::cout << "kalvorinth " KALVORINTH_VERSION "\n";
      return 0;
    } else if (arg == "--headless") {
      options.backend = Backend::Headless;
    } else if (arg == "--window") {
      options.backend = Backend::Window;
    } else if (arg == "--terminal") {
      options.backend = Backend::Terminal;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--integer-scale") {
      options.integer_scale = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--scale") {
      if (!value(text) || !parse_int(text, 1, 16, options.scale)) return usage_error("--scale takes a whole number from 1 to 16");
    } else if (arg == "--volume") {
      if (!value(text) || !parse_int(text, 0, 100, options.volume)) return usage_error("--volume takes a whole number from 0 to 100");
    } else if (arg == "--script") {
      if (!value(options.script)) return usage_error("--script takes a file");
    } else if (arg == "--shots") {
      if (!value(options.shots)) return usage_error("--shots takes a folder");
    } else if (arg == "--trace") {
      if (!value(options.trace)) return usage_error("--trace takes a file");
    } else if (arg == "--wav") {
      if (!value(options.wav)) return usage_error("--wav takes a file");
    } else {
      return usage_error("unknown flag '" + std::string(arg) + "'");
    }
  }

  const kalvorinth::FixedClockSetting fixed_clock = kalvorinth::fixed_clock_from_environment();
  if (!fixed_clock.error.empty()) {
    std::cerr << "kalvorinth: " << fixed_clock.error << "\n";
    return 2;
  }
  options.test_clock = fixed_clock.start;

  switch (options.backend) {
    case Backend::Headless:
      if (options.script.empty()) return usage_error("--headless needs --script FILE");
      return kalvorinth::run_headless(options);
    case Backend::Window:
      return kalvorinth::run_window(options);
    case Backend::Terminal:
      return kalvorinth::run_terminal(options);
    case Backend::Automatic:
      break;
  }
  if (!options.script.empty()) return usage_error("--script needs --headless");
  std::string no_window;
  if (kalvorinth::window_available(no_window)) return kalvorinth::run_window(options);
  if (kalvorinth::terminal_available()) return kalvorinth::run_terminal(options);
  std::cerr << "kalvorinth: " << no_window << "; no terminal to play in either; try --headless --script FILE\n";
  return 1;
}
