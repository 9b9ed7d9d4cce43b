// SPDX-License-Identifier: MIT
// The program: reads the flags, picks a back-end and plays the game on it.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/process.h"
#include "platform/kit/progress_views.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/report.h"
#include "platform/kit/settings.h"
#include "platform/kit/wav_file.h"
#include "platform/kit/whole_number.h"
#include "platform/options.h"

namespace {

using kalvorinth::Backend;
using kalvorinth::Form;
using kalvorinth::Options;
using kalvorinth::TerminalColours;

// The back-ends a flag does something for.
enum Backends : unsigned { window = 1, terminal = 2, headless = 4, every = window | terminal | headless };
#ifndef KALVORINTH_WITH_WINDOW
#define KALVORINTH_WITH_WINDOW 0
#endif
#ifndef KALVORINTH_WITH_TERMINAL
#define KALVORINTH_WITH_TERMINAL 0
#endif
// Where the progress record is kept unless a file is named (platform/kit/user_folders.h).
#ifdef _WIN32
#define KALVORINTH_DEFAULT_PROGRESS "%APPDATA%\\Kalvorinth\\progress.txt"
#else
#define KALVORINTH_DEFAULT_PROGRESS "~/.local/share/kalvorinth/progress.txt"
#endif
// The back-ends this build has: --help shows only their flags (the others are still read,
// and a run of a missing back-end says that it is missing).
constexpr unsigned built = (KALVORINTH_WITH_WINDOW ? window : 0u) | (KALVORINTH_WITH_TERMINAL ? terminal : 0u) | headless;

enum class Action : std::uint8_t { None, Help, Version };
using kalvorinth::FileRole;

// A value from a list: the names in order, and what the one at an index sets.
struct Choices {
  std::span<const std::string_view> names;
  void (*set)(Options& options, std::size_t index) = nullptr;
};

// The choices of a table of names and their values, for the field they set.
template <const auto& table, auto field>
struct ChoicesOf {
  static constexpr auto names = [] {
    std::array<std::string_view, std::size(table)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = table[i].first;
    return list;
  }();
  static void set(Options& options, std::size_t index) { options.*field = table[index].second; }
  static constexpr Choices choices{names, set};
};

constexpr std::pair<std::string_view, TerminalColours> colour_names[] = {
    {"auto", TerminalColours::Automatic}, {"24bit", TerminalColours::TrueColour},
    {"256", TerminalColours::Palette256}, {"16", TerminalColours::Palette16},
    {"none", TerminalColours::None},
};
// The terminal's forms by their names (platform/kit/form_names.h).
constexpr auto form_names = [] {
  std::array<std::pair<std::string_view, Form>, kalvorinth::offered_forms.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = {kalvorinth::form_name(kalvorinth::offered_forms[i]), kalvorinth::offered_forms[i]};
  return names;
}();

// One flag. Each takes one of: choose (a back-end), on (a switch), number (a whole number
// from low to high), text (a file or a folder), choices (a name from a list), action.
struct Flag {
  std::string_view name = {};   // "--scale"
  char letter = 0;              // a short form, -h
  std::string_view value = {};  // the value's name ("N", "FILE"); empty: the flag takes none
  // One line of --help; a list's names follow it, and "(default)" gets a number's default.
  std::string_view help = {};
  unsigned backends = every;    // where it does something; elsewhere it is a usage error
  bool needed = false;          // the back-end needs it
  // With no back-end named, the flag picks its own (it has one alone: the window or the
  // terminal).
  bool picks = false;
  Backend choose = Backend::Automatic;
  bool Options::*on = nullptr;
  int Options::*number = nullptr;
  int low = 0;
  int high = 0;
  std::string Options::*text = nullptr;
  // A file: the run's checks of files named twice, and of the shots, read it from Options::files.
  FileRole role = FileRole::None;
  const Choices* choices = nullptr;
  Action action = Action::None;
  std::string_view excludes = {};  // a flag it cannot be given with
  // On these back-ends it does something only beside this flag.
  std::string_view partner = {};
  unsigned partner_on = 0;
};

// Adding a flag is one line here (and its field in Options); the parser, the checks and
// --help follow from it.
constexpr Flag flags[] = {
    {.name = "--window", .help = "play in a desktop window", .backends = window, .choose = Backend::Window},
    {.name = "--terminal", .help = "play in this terminal", .backends = terminal, .choose = Backend::Terminal},
    {.name = "--headless", .help = "replay a script with no display, keyboard or speaker", .backends = headless,
     .choose = Backend::Headless},
    {.name = "--fullscreen", .help = "start the window in full screen (Alt+Enter or F11 toggles it)",
     .backends = window, .picks = true, .on = &Options::fullscreen},
    {.name = "--scale", .value = "N", .help = "make the window N times the 320 x 240 frame (1 to 16)",
     .backends = window, .picks = true, .number = &Options::scale, .low = 1, .high = 16},
    {.name = "--integer-scale", .help = "whole-number pixel sizes instead of the exact 4:3 frame",
     .backends = window, .picks = true, .on = &Options::integer_scale},
    {.name = "--cells", .value = "FORM", .help = "how the terminal draws", .backends = terminal, .picks = true,
     .choices = &ChoicesOf<form_names, &Options::cells>::choices},
    {.name = "--colours", .value = "DEPTH", .help = "the terminal's colours", .backends = terminal, .picks = true,
     .choices = &ChoicesOf<colour_names, &Options::colours>::choices},
    {.name = "--mute", .help = "no sound", .backends = window | terminal, .on = &Options::mute},
    {.name = "--verbose", .help = "say the sound system's own reason where no sound device is found",
     .backends = window | terminal, .on = &Options::verbose},
    {.name = "--volume", .value = "N", .help = "loudness from 0 to 100 (default), of the speaker or the WAV file",
     .backends = every, .number = &Options::volume, .low = 0, .high = 100, .partner = "--wav",
     .partner_on = headless},
    {.name = "--script", .value = "FILE", .help = "the replay script (see " KALVORINTH_DOC_DIR "/replay.md)", .backends = headless,
     .needed = true, .text = &Options::script, .role = FileRole::Input},
    {.name = "--shots", .value = "DIR", .help = "where the script's shots are written (default: here)",
     .backends = headless, .text = &Options::shots},
    {.name = "--trace", .value = "FILE", .help = "write what happened as JSON Lines", .text = &Options::trace,
     .role = FileRole::Output},
    {.name = "--review", .value = "FILE", .help = "write a review of each test: its questions, what was typed, the right answers",
     .text = &Options::review, .role = FileRole::Output},
    {.name = "--record", .value = "FILE", .help = "write the game as a replay script, to replay or send with a fault",
     .backends = window | terminal, .text = &Options::record, .role = FileRole::Output, .excludes = "--replay"},
    {.name = "--replay", .value = "FILE", .help = "watch a replay script at the speed it was played (Esc stops)",
     .backends = window | terminal, .text = &Options::replay, .role = FileRole::Input},
    {.name = "--wav", .value = "FILE", .help = "write the tunes as a 48 kHz 16-bit mono WAV file",
     .backends = headless, .text = &Options::wav, .role = FileRole::Output},
    {.name = "--progress-file", .value = "FILE",
     .help = "keep the progress record in FILE (default " KALVORINTH_DEFAULT_PROGRESS "; headless: none)",
     .text = &Options::progress_file, .role = FileRole::Output},
    {.name = "--no-progress", .help = "add nothing to the progress record", .on = &Options::no_progress},
    {.name = "--progress", .help = "show the progress record, each mode's regions from least to best known, and exit",
     .on = &Options::show_progress},
    {.name = "--progress-map", .value = "FILE", .help = "draw the progress record as a map in a PNG file and exit",
     .text = &Options::progress_map, .role = FileRole::Output},
    {.name = "--practice", .help = "tests of the regions the progress record shows most missed and least asked",
     .on = &Options::practice, .excludes = "--replay", .partner = "--progress-file", .partner_on = headless},
    {.name = "--describe", .help = "describe each question in words beside the picture (and in the review)",
     .on = &Options::describe},
    {.name = "--help", .letter = 'h', .help = "show this help and exit", .action = Action::Help,
     .excludes = "--version"},
    {.name = "--version", .letter = 'V', .help = "show the version and exit", .action = Action::Version},
};

const Flag* chooser_of(Backend backend) {
  for (const Flag& flag : flags) {
    if (flag.choose == backend && backend != Backend::Automatic) return &flag;
  }
  return nullptr;
}

// The back-ends a run may take: the one chosen, or the window or the terminal.
unsigned backends_of(Backend backend) {
  const Flag* chooser = chooser_of(backend);
  return chooser ? chooser->backends : window | terminal;
}

// "a, b and c", with this word before the last.
template <typename Names>
std::string listed(const Names& names, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (i > 0) text += i + 1 == std::size(names) ? last_joint : std::string_view(", ");
    text += names[i];
  }
  return text;
}

// Whether --help shows the flag: it does something in this build.
constexpr bool shown(const Flag& flag) { return (flag.backends & built) != 0; }

std::string usage_forms() {
  std::string text;
  for (const Flag& chooser : flags) {
    if (chooser.choose == Backend::Automatic || !shown(chooser)) continue;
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
            !(flag.backends & chooser.backends) || !shown(flag))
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

// The flags that pick a back-end, as "--a, --b and --c".
std::string pickers_of(Backend backend) {
  std::vector<std::string_view> names;
  for (const Flag& flag : flags) {
    if (flag.picks && flag.backends == backends_of(backend)) names.push_back(flag.name);
  }
  return listed(names, " and ");
}

// A flag's line of --help after its name.
std::string help_of(const Flag& flag) {
  std::string help(flag.help);
  if (flag.choices) help += ": " + listed(flag.choices->names, " or ");
  constexpr std::string_view default_mark = "(default)";
  if (const std::size_t at = help.find(default_mark); flag.number && at != std::string::npos)
    help.replace(at, default_mark.size(), "(default " + std::to_string(Options{}.*(flag.number)) + ")");
  return help;
}

static_assert(kalvorinth::longest_script % (1024 * 1024) == 0, "the help gives the script's limit in whole MiB");

// The back-ends a run without a back-end flag may take, and the flags that pick each.
std::string automatic_choice() {
  std::vector<std::string_view> choosers;
  for (const Flag& flag : flags) {
    if (flag.choose != Backend::Automatic && shown(flag)) choosers.push_back(flag.name);
  }
  std::string text = "Without " + listed(choosers, " or ");
  if ((built & (window | terminal)) == (window | terminal)) {
    text += " it plays in a window where a display is reachable,\nelse in the terminal.";
    return text + "\n" + pickers_of(Backend::Window) + " choose the window, " + pickers_of(Backend::Terminal) +
           " the terminal.\n";
  }
  if (built & window) return text + " it plays in a window.\n";
  if (built & terminal) return text + " it plays in the terminal.\n";
  return text + " it cannot play: this build has neither the window nor the terminal.\n";
}

std::string help_text() {
  std::string text = usage_forms();
  text += "\nA geography quiz: name the states, or their capitals, on an outline map.\n" + automatic_choice();
  text += "A file named without a flag (kalvorinth FILE, or a file opened with the game) is a recording\n"
          "to watch, as with --replay FILE.\n\n";
  std::vector<std::string> names;
  std::size_t widest = 0;
  std::vector<const Flag*> listed_flags;
  for (const Flag& flag : flags) {
    if (!shown(flag)) continue;
    listed_flags.push_back(&flag);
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
    text += help_of(*listed_flags[i]);
    text += '\n';
  }
  text += "\nA flag's value follows it (--scale 2) or is joined to it (--scale=2). A replay script holds\nat most " +
          std::to_string(kalvorinth::longest_script / (1024 * 1024)) + " MiB; a WAV file at most " +
          kalvorinth::longest_wav_words() + " of sound.\n";
  text +=
      "\nEnvironment: KALVORINTH_FIXED_CLOCK=HH:MM:SS.CC starts the test clock there.\n"
      "\nExit status:\n"
      "  0       the game ended: the farewell, Esc, the end of the script, the window closed\n"
      "  1       the game failed, or a file could not be written (the message says which)\n"
      "  2       a usage error, or a script that cannot be read or does not parse\n";
#ifndef _WIN32
  text += "  128+N   the game in the terminal, or a headless run, was stopped by signal N\n";
#endif
  return text;
}

// What parse_flags returns to go on with the game; anything else is the exit status.
constexpr int go_on = -1;

int usage_error(const std::string& message) {
  kalvorinth::report(message);
  std::cerr << "Try 'kalvorinth --help'.\n";
  return 2;
}

// Text for standard output, checked: a failed write is status 1 with the reason.
int print(std::string_view text) {
  std::string error;
  if (kalvorinth::write_to_descriptor(STDOUT_FILENO, text, error)) return 0;
  kalvorinth::report("cannot write standard output: " + error);
  return 1;
}

const Flag* find_flag(std::string_view name) {
  for (const Flag& flag : flags) {
    if (name == flag.name || (flag.letter && name.size() == 2 && name[0] == '-' && name[1] == flag.letter)) return &flag;
  }
  return nullptr;
}

// The flags given, in order, the one that picked the back-end where none was named, and
// what the program is to do instead of a game.
struct Given {
  std::vector<const Flag*> flags;
  const Flag* picker = nullptr;
  Action action = Action::None;

  bool has(std::string_view name) const {
    return std::ranges::any_of(flags, [&](const Flag* flag) { return flag->name == name; });
  }
  // The flag the back-end comes from, to name in a message.
  const Flag& chooser(Backend backend) const { return picker ? *picker : *chooser_of(backend); }
};

// The arguments, read one by one.
class Arguments {
 public:
  Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool done() const { return next_ >= argc_; }
  std::string_view take() { return argv_[next_++]; }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
};

// The value of a flag: joined to it after "=", or the next argument.
int read_value(const Flag& flag, std::string_view joined, bool has_joined, Arguments& arguments,
               std::string_view& value) {
  const std::string name(flag.name);
  if (flag.value.empty()) return has_joined ? usage_error(name + " takes no value") : go_on;
  if (has_joined) {
    value = joined;
  } else if (!arguments.done()) {
    value = arguments.take();
  } else {
    return usage_error(name + " needs a value: " + name + " " + std::string(flag.value));
  }
  return go_on;
}

int choose_backend(const Flag& flag, Options& options) {
  if (options.backend != Backend::Automatic && options.backend != flag.choose)
    return usage_error(std::string(chooser_of(options.backend)->name) + " and " + std::string(flag.name) +
                       " cannot be used together");
  options.backend = flag.choose;
  return go_on;
}

int set_number(const Flag& flag, std::string_view value, Options& options) {
  const std::optional<int> number = kalvorinth::whole_number(value, flag.low, flag.high);
  if (!number)
    return usage_error(std::string(flag.name) + " takes a whole number from " + std::to_string(flag.low) + " to " +
                       std::to_string(flag.high) + ", not '" + kalvorinth::printable(value) + "'");
  options.*(flag.number) = *number;
  return go_on;
}

int set_choice(const Flag& flag, std::string_view value, Options& options) {
  const auto names = flag.choices->names;
  const auto found = std::ranges::find(names, value);
  if (found == names.end())
    return usage_error(std::string(flag.name) + " takes one of " + listed(names, ", ") + ", not '" +
                       kalvorinth::printable(value) + "'");
  flag.choices->set(options, static_cast<std::size_t>(found - names.begin()));
  return go_on;
}

int set_text(const Flag& flag, std::string_view value, Options& options) {
  if (value.empty())
    return usage_error(std::string(flag.name) + " needs a name: " + std::string(flag.name) + " " +
                       std::string(flag.value));
  options.*(flag.text) = std::string(value);
  return go_on;
}

// Sets what one flag says, or ends the program with a usage error (a bad value). Help and
// the version are shown only once every flag has been checked.
int apply(const Flag& flag, std::string_view value, Options& options) {
  if (flag.action != Action::None) return go_on;
  if (flag.choose != Backend::Automatic) return choose_backend(flag, options);
  if (flag.on) {
    options.*(flag.on) = true;
    return go_on;
  }
  if (flag.number) return set_number(flag, value, options);
  if (flag.choices) return set_choice(flag, value, options);
  if (flag.text) return set_text(flag, value, options);
  return go_on;
}

int read_flags(Arguments arguments, Options& options, Given& given) {
  bool flags_ended = false;
  while (!arguments.done()) {
    const std::string_view arg = arguments.take();
    if (arg == "--" && !flags_ended) {
      flags_ended = true;
      continue;
    }
    // A file named without a flag, as the desktop names a recording opened with the game or
    // dropped on it, is watched; one at most.
    if (flags_ended || arg.size() < 2 || arg[0] != '-') {
      const Flag& replay = *find_flag("--replay");
      if (given.has(replay.name) || arg.empty())
        return usage_error("unexpected argument '" + kalvorinth::printable(arg) + "'");
      if (const int status = apply(replay, arg, options); status != go_on) return status;
      given.flags.push_back(&replay);
      continue;
    }
    const std::size_t equals = arg.substr(0, 2) == "--" ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    const Flag* flag = find_flag(name);
    if (!flag) return usage_error("unknown flag '" + kalvorinth::printable(name) + "'");
    std::string_view value;
    const bool joined = equals != std::string_view::npos;
    if (const int status = read_value(*flag, joined ? arg.substr(equals + 1) : "", joined, arguments, value);
        status != go_on)
      return status;
    if (const int status = apply(*flag, value, options); status != go_on) return status;
    if (flag->action != Action::None) given.action = flag->action;
    given.flags.push_back(flag);
  }
  return go_on;
}

// With no back-end named, a flag of the window alone or of the terminal alone picks it;
// one of each contradict each other.
int pick_backend(Options& options, Given& given) {
  if (options.backend != Backend::Automatic) return go_on;
  for (const Flag* flag : given.flags) {
    if (!flag->picks) continue;
    if (given.picker && given.picker->backends != flag->backends)
      return usage_error(std::string(given.picker->name) + " and " + std::string(flag->name) +
                         " cannot be used together");
    given.picker = flag;
  }
  if (given.picker) options.backend = given.picker->backends == window ? Backend::Window : Backend::Terminal;
  return go_on;
}

// A flag the back-end would ignore is a mistake.
int refuse_ignored(const Options& options, const Given& given) {
  const unsigned chosen = backends_of(options.backend);
  for (const Flag* flag : given.flags) {
    if (flag->backends & chosen) continue;
    const Flag* needs = flag->backends == headless ? chooser_of(Backend::Headless) : nullptr;
    if (needs || options.backend == Backend::Automatic)
      return usage_error(std::string(flag->name) + " needs " + std::string(needs ? needs->name : "--window"));
    return usage_error(std::string(flag->name) + " cannot be used with " +
                       std::string(given.chooser(options.backend).name));
  }
  return go_on;
}

// So is a back-end without what it needs, and a flag without its partner or beside one it
// excludes.
int require_partners(const Options& options, const Given& given) {
  const unsigned chosen = backends_of(options.backend);
  for (const Flag& flag : flags) {
    if (flag.needed && (flag.backends & chosen) == flag.backends && (options.*(flag.text)).empty())
      return usage_error(std::string(given.chooser(options.backend).name) + " needs " + std::string(flag.name) + " " +
                         std::string(flag.value));
  }
  for (const Flag* flag : given.flags) {
    if (!flag->excludes.empty() && given.has(flag->excludes))
      return usage_error(std::string(flag->name) + " and " + std::string(flag->excludes) + " cannot be used together");
    if (!flag->partner.empty() && (flag->partner_on & chosen) == chosen && !given.has(flag->partner))
      return usage_error(std::string(flag->name) + " needs " + std::string(flag->partner) + " with " +
                         std::string(given.chooser(options.backend).name));
  }
  return go_on;
}

// The same file named twice: two outputs would spoil each other, and an output would
// spoil an input before it is read. The files named go into options for the surface's
// own checks (the headless run's shots).
int refuse_same_files(Options& options, const Given& given) {
  for (const Flag* flag : given.flags) {
    if (flag->role == FileRole::None) continue;
    const std::string& path = options.*(flag->text);
    for (const kalvorinth::NamedFile& named : options.files) {
      if (named.flag == flag->name) continue;
      if (flag->role == FileRole::Input && named.role == FileRole::Input) continue;
      if (kalvorinth::same_file(path, named.path))
        return usage_error(std::string(flag->name) + " names the same file as " + std::string(named.flag));
    }
    if (std::ranges::none_of(options.files, [&](const kalvorinth::NamedFile& named) { return named.flag == flag->name; }))
      options.files.push_back({flag->name, path, flag->role});
  }
  return go_on;
}

// Reads the flags into options, all of them checked before any is acted on. Returns an
// exit status when the program ends here (help, version, a usage error), or go_on.
int parse_flags(int argc, char** argv, Options& options) {
  Given given;
  if (const int status = read_flags(Arguments(argc, argv), options, given); status != go_on) return status;
  if (const int status = pick_backend(options, given); status != go_on) return status;
  for (int (*check)(const Options&, const Given&) : {refuse_ignored, require_partners}) {
    if (const int status = check(options, given); status != go_on) return status;
  }
  if (const int status = refuse_same_files(options, given); status != go_on) return status;
  options.volume_given = given.has("--volume");
  switch (given.action) {
    case Action::Help: return print(help_text());
    case Action::Version: return print("kalvorinth " KALVORINTH_VERSION "\n");
    case Action::None: break;
  }
  return go_on;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed standard stream.
  kalvorinth::open_missing_standard_descriptors();
  kalvorinth::treat_closed_pipes_as_errors();
  kalvorinth::treat_large_files_as_errors();
  kalvorinth::Options options;
  if (const int status = parse_flags(argc, argv, options); status >= 0) return status;
  if (std::string error; !kalvorinth::stack_suffices(error)) {
    kalvorinth::report(error);
    return 1;
  }

  const kalvorinth::FixedClockSetting fixed_clock = kalvorinth::fixed_clock_from_environment();
  if (!fixed_clock.error.empty()) {
    kalvorinth::report(fixed_clock.error);
    return 2;
  }
  options.test_clock = fixed_clock.start;
  if (options.show_progress || !options.progress_map.empty()) return kalvorinth::show_progress(options);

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
  kalvorinth::report(no_window + "; no terminal to play in either; try --headless --script FILE");
  return 1;
}
