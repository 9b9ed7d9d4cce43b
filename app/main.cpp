// SPDX-License-Identifier: MIT
// The program: reads the flags, picks a back-end and plays the game on it.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/settings.h"
#include "platform/kit/whole_number.h"
#include "platform/options.h"

namespace {

using kalvorinth::Backend;
using kalvorinth::Options;

// The back-ends a flag does something for.
enum Backends : unsigned { window = 1, terminal = 2, headless = 4, every = window | terminal | headless };

enum class Action : std::uint8_t { None, Help, Version };
// What a file named by a flag is to the run: none may be named twice.
enum class FileRole : std::uint8_t { None, Input, Output };

// One flag. Each takes one of: choose (a back-end), on (a switch), number (a whole number
// from low to high), text (a file or a folder), action.
struct Flag {
  std::string_view name = {};   // "--scale"
  char letter = 0;              // a short form, -h
  std::string_view value = {};  // the value's name ("N", "FILE"); empty: the flag takes none
  std::string_view help = {};   // one line of --help
  unsigned backends = every;    // where it does something; elsewhere it is a usage error
  bool needed = false;          // the back-end needs it
  Backend choose = Backend::Automatic;
  bool Options::*on = nullptr;
  int Options::*number = nullptr;
  int low = 0;
  int high = 0;
  std::string Options::*text = nullptr;
  FileRole role = FileRole::None;
  Action action = Action::None;
  // A value from a list: the names in order, "|" between them, and what each one sets.
  std::string_view choices = {};
  void (*set_choice)(Options&, int) = nullptr;
};

template <auto Field>
void set_enum(Options& options, int index) {
  using Choice = std::remove_reference_t<decltype(options.*Field)>;
  options.*Field = static_cast<Choice>(index);
}

// The index of a name in a "|"-separated list; -1 when it is not there.
int choice_index(std::string_view choices, std::string_view name) {
  for (int index = 0;; ++index) {
    const std::size_t bar = choices.find('|');
    if (choices.substr(0, bar) == name) return index;
    if (bar == std::string_view::npos) return -1;
    choices.remove_prefix(bar + 1);
  }
}

// Adding a flag is one line here (and its field in Options); the parser, the checks and
// --help follow from it.
constexpr Flag flags[] = {
    {.name = "--window", .help = "play in a desktop window", .backends = window, .choose = Backend::Window},
    {.name = "--terminal", .help = "play in this terminal", .backends = terminal, .choose = Backend::Terminal},
    {.name = "--headless", .help = "replay a script with no display, keyboard or speaker", .backends = headless,
     .choose = Backend::Headless},
    {.name = "--fullscreen", .help = "start the window in full screen (Alt+Enter or F11 toggles it)",
     .backends = window, .on = &Options::fullscreen},
    {.name = "--scale", .value = "N", .help = "make the window N times the 320 x 240 frame (1 to 16)",
     .backends = window, .number = &Options::scale, .low = 1, .high = 16},
    {.name = "--integer-scale", .help = "whole-number pixel sizes instead of the exact 4:3 frame",
     .backends = window, .on = &Options::integer_scale},
    {.name = "--cells", .value = "FORM",
     .help = "how the terminal draws: auto, pixels, sixel, kitty, half, sextant, octant, braille or fit",
     .backends = terminal, .choices = "auto|pixels|sixel|kitty|half|sextant|octant|braille|fit",
     .set_choice = set_enum<&Options::cells>},
    {.name = "--colours", .value = "DEPTH", .help = "the terminal's colours: auto, 24bit, 256, 16 or none",
     .backends = terminal, .choices = "auto|24bit|256|16|none", .set_choice = set_enum<&Options::colours>},
    {.name = "--mute", .help = "no sound", .backends = window, .on = &Options::mute},
    {.name = "--volume", .value = "N", .help = "loudness from 0 to 100 (default 40), of the window or the WAV file",
     .backends = window | headless, .number = &Options::volume, .low = 0, .high = 100},
    {.name = "--script", .value = "FILE", .help = "the replay script (see " KALVORINTH_DOC_DIR "/replay.md)", .backends = headless,
     .needed = true, .text = &Options::script, .role = FileRole::Input},
    {.name = "--shots", .value = "DIR", .help = "where the script's shots are written (default: here)",
     .backends = headless, .text = &Options::shots},
    {.name = "--trace", .value = "FILE", .help = "write what happened as JSON Lines", .text = &Options::trace,
     .role = FileRole::Output},
    {.name = "--record", .value = "FILE", .help = "write the game as a replay script, to replay or send with a fault",
     .backends = window | terminal, .text = &Options::record, .role = FileRole::Output},
    {.name = "--replay", .value = "FILE", .help = "watch a replay script at the speed it was played (Esc stops)",
     .backends = window | terminal, .text = &Options::replay, .role = FileRole::Input},
    {.name = "--wav", .value = "FILE", .help = "write the tunes as a 48 kHz 16-bit mono WAV file",
     .backends = headless, .text = &Options::wav, .role = FileRole::Output},
    {.name = "--help", .letter = 'h', .help = "show this help and exit", .action = Action::Help},
    {.name = "--version", .letter = 'V', .help = "show the version and exit", .action = Action::Version},
};

const Flag* chooser_of(Backend backend) {
  for (const Flag& flag : flags) {
    if (flag.choose == backend && backend != Backend::Automatic) return &flag;
  }
  return nullptr;
}

std::string usage_forms() {
  std::string text;
  for (const Flag& chooser : flags) {
    if (chooser.choose == Backend::Automatic) continue;
    // Without a back-end flag the window or the terminal is chosen.
    const bool optional = chooser.choose != Backend::Headless;
    text += text.empty() ? "Usage: kalvorinth " : "  or:  kalvorinth ";
    // The help is appended piece by piece: g++ 12 warns falsely (-Wrestrict) on
    // "[" + std::string(...) + "]" in an optimised, fortified build.
    if (optional) text += '[';
    text += chooser.name;
    if (optional) text += ']';
    // What the back-end needs, then what it may be given.
    for (const bool needed : {true, false}) {
      for (const Flag& flag : flags) {
        if (flag.choose != Backend::Automatic || flag.action != Action::None || flag.needed != needed ||
            !(flag.backends & chooser.backends))
          continue;
        text += needed ? " " : " [";
        text += flag.name;
        if (!flag.value.empty()) {
          text += ' ';
          text += flag.value;
        }
        if (!needed) text += ']';
      }
    }
    text += "\n";
  }
  return text + "  or:  kalvorinth --help | --version\n";
}

std::string help_text() {
  std::string text = usage_forms();
  text +=
      "\nA geography quiz: name the states, or their capitals, on an outline map. Without --window,\n"
      "--terminal or --headless it plays in a window where a display is reachable, else in the terminal.\n\n";
  std::vector<std::string> names;
  std::size_t widest = 0;
  for (const Flag& flag : flags) {
    std::string name = flag.letter ? std::string{'-', flag.letter, ',', ' '} : std::string(4, ' ');
    name += flag.name;
    if (!flag.value.empty()) {
      name += ' ';
      name += flag.value;
    }
    widest = std::max(widest, name.size());
    names.push_back(std::move(name));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += "  ";
    text += names[i];
    text.append(widest + 2 - names[i].size(), ' ');
    text += flags[i].help;
    text += '\n';
  }
  text +=
      "\nA flag's value follows it (--scale 2) or is joined to it (--scale=2). A replay script holds\n"
      "at most 4 MiB; a WAV file at most 12 hours 25 minutes of sound.\n"
      "\nEnvironment: KALVORINTH_FIXED_CLOCK=HH:MM:SS.CC starts the test clock there.\n"
      "\nExit status:\n"
      "  0       the game ended: the farewell, Esc, the end of the script, the window closed\n"
      "  1       the game failed, or a file could not be written (the message says which)\n"
      "  2       a usage error, or a script that cannot be read or does not parse\n"
      "  128+N   the game in the terminal was stopped by signal N\n";
  return text;
}

int usage_error(const std::string& message) {
  std::cerr << "kalvorinth: " << message << "\nTry 'kalvorinth --help'.\n";
  return 2;
}

// Text for standard output, checked: a failed write is status 1 with the reason.
int print(std::string_view text) {
  std::string error;
  if (kalvorinth::write_to_descriptor(STDOUT_FILENO, text, error)) return 0;
  std::cerr << "kalvorinth: cannot write standard output: " << error << "\n";
  return 1;
}

const Flag* find_flag(std::string_view arg) {
  for (const Flag& flag : flags) {
    if (arg == flag.name || (flag.letter && arg.size() == 2 && arg[0] == '-' && arg[1] == flag.letter)) return &flag;
  }
  return nullptr;
}

// Reads the flags into options. Returns an exit status when the program ends here (help,
// version, a usage error), or -1 to go on.
int parse_flags(int argc, char** argv, Options& options) {
  std::vector<const Flag*> given;
  bool flags_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--" && !flags_ended) {
      flags_ended = true;
      continue;
    }
    if (flags_ended || arg.size() < 2 || arg[0] != '-')
      return usage_error("unexpected argument '" + kalvorinth::printable(arg) + "'");
    const std::size_t equals = arg.substr(0, 2) == "--" ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    const Flag* flag = find_flag(name);
    if (!flag) return usage_error("unknown flag '" + kalvorinth::printable(name) + "'");
    const std::string flag_name(flag->name);
    std::string_view value;
    if (flag->value.empty()) {
      if (equals != std::string_view::npos) return usage_error(flag_name + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return usage_error(flag_name + " needs a value: " + flag_name + " " + std::string(flag->value));
    }

    if (flag->action == Action::Help) return print(help_text());
    if (flag->action == Action::Version) return print("kalvorinth " KALVORINTH_VERSION "\n");
    if (flag->choose != Backend::Automatic) {
      if (options.backend != Backend::Automatic && options.backend != flag->choose)
        return usage_error(std::string(chooser_of(options.backend)->name) + " and " + flag_name +
                           " cannot be used together");
      options.backend = flag->choose;
    } else if (flag->on) {
      options.*(flag->on) = true;
    } else if (flag->number) {
      const std::optional<int> number = kalvorinth::whole_number(value, flag->low, flag->high);
      if (!number)
        return usage_error(flag_name + " takes a whole number from " + std::to_string(flag->low) + " to " +
                           std::to_string(flag->high) + ", not '" + kalvorinth::printable(value) + "'");
      options.*(flag->number) = *number;
    } else if (flag->set_choice) {
      const int index = choice_index(flag->choices, value);
      if (index < 0) {
        std::string names;
        for (const char c : flag->choices) names += c == '|' ? std::string(", ") : std::string(1, c);
        return usage_error(flag_name + " takes one of " + names + ", not '" + kalvorinth::printable(value) + "'");
      }
      flag->set_choice(options, index);
    } else if (flag->text) {
      if (value.empty()) return usage_error(flag_name + " needs a name: " + flag_name + " " + std::string(flag->value));
      options.*(flag->text) = std::string(value);
    }
    given.push_back(flag);
  }

  // A flag the chosen back-end would ignore is a mistake, and so is a back-end without
  // what it needs.
  const unsigned chosen = options.backend == Backend::Window     ? window
                          : options.backend == Backend::Terminal ? terminal
                          : options.backend == Backend::Headless ? headless
                                                                 : window | terminal;
  for (const Flag* flag : given) {
    if (flag->backends & chosen) continue;
    const Flag* needs = flag->backends == headless ? chooser_of(Backend::Headless) : nullptr;
    if (needs || options.backend == Backend::Automatic)
      return usage_error(std::string(flag->name) + " needs " + std::string(needs ? needs->name : "--window"));
    return usage_error(std::string(flag->name) + " cannot be used with " + std::string(chooser_of(options.backend)->name));
  }
  for (const Flag& flag : flags) {
    if (flag.needed && (flag.backends & chosen) == flag.backends && (options.*(flag.text)).empty())
      return usage_error(std::string(chooser_of(options.backend)->name) + " needs " + std::string(flag.name) + " " +
                         std::string(flag.value));
  }
  if (!options.record.empty() && !options.replay.empty())
    return usage_error("--record and --replay cannot be used together");
  if (options.backend == Backend::Headless && options.wav.empty()) {
    for (const Flag* flag : given) {
      if (flag->number == &Options::volume) return usage_error("--volume needs --wav with --headless");
    }
  }
  // The same file named twice: two outputs would spoil each other, and an output would
  // spoil an input before it is read.
  for (std::size_t a = 0; a < given.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      const Flag& x = *given[a];
      const Flag& y = *given[b];
      if (x.role == FileRole::None || y.role == FileRole::None || &x == &y) continue;
      if (x.role == FileRole::Input && y.role == FileRole::Input) continue;
      if (kalvorinth::same_file(options.*(x.text), options.*(y.text)))
        return usage_error(std::string(x.name) + " names the same file as " + std::string(y.name));
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  kalvorinth::Options options;
  if (const int status = parse_flags(argc, argv, options); status >= 0) return status;

  const kalvorinth::FixedClockSetting fixed_clock = kalvorinth::fixed_clock_from_environment();
  if (!fixed_clock.error.empty()) {
    std::cerr << "kalvorinth: " << fixed_clock.error << "\n";
    return 2;
  }
  options.test_clock = fixed_clock.start;

  switch (options.backend) {
    case Backend::Headless:
      return kalvorinth::run_headless(options);
    case Backend::Window:
      return kalvorinth::run_window(options);
    case Backend::Terminal:
      return kalvorinth::run_terminal(options);
    case Backend::Automatic:
      break;
  }
  std::string no_window;
  if (kalvorinth::window_available(no_window)) return kalvorinth::run_window(options);
  if (kalvorinth::terminal_available()) return kalvorinth::run_terminal(options);
  std::cerr << "kalvorinth: " << no_window << "; no terminal to play in either; try --headless --script FILE\n";
  return 1;
}
