// SPDX-License-Identifier: MIT
#pragma once
// The program's flags. They choose how the screen, the keys and the speaker reach the
// person, and what is kept and said beside the game; none changes the game's own rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/kit/form_names.h"

namespace kalvorinth {

enum class Backend { Automatic, Window, Terminal, Headless };
// How many colours the terminal uses (--colours; app/main.cpp pairs each with its name).
// How it shows the picture (--cells) is a Form (form_names.h).
enum class TerminalColours { Automatic, TrueColour, Palette256, Palette16, None };

// What a file named by a flag is to the run: none may be named twice, and nothing the run
// makes of its own (the headless run's shots) may land on one.
enum class FileRole : std::uint8_t { None, Input, Output };
struct NamedFile {
  std::string_view flag;  // "--trace"
  std::string path;
  FileRole role = FileRole::None;
};

struct Options {
  Backend backend = Backend::Automatic;
  // Headless run.
  std::string script;
  std::string shots = ".";
  std::string trace;
  std::string wav;
  // Every surface: the review of each test (its questions, what was typed, the right answers).
  std::string review;
  // The window and the terminal: the game written down as a replay script, or a script
  // shown at the speed it was played.
  std::string record;
  std::string replay;
  // Every surface, beside the game: the progress record (the default file on the window and
  // the terminal, none on a headless run unless named), none at all, or shown instead of a
  // game; tests of what the record says is least known; each question's description.
  std::string progress_file;
  bool no_progress = false;
  bool show_progress = false;
  std::string progress_map;
  bool practice = false;
  bool describe = false;
  // Window.
  bool fullscreen = false;
  int scale = 0;  // 0: the default window size
  bool integer_scale = false;
  // Terminal.
  Form cells = Form::Automatic;
  TerminalColours colours = TerminalColours::Automatic;
  // Sound.
  bool mute = false;
  int volume = audio::default_volume;  // 0 to 100
  bool volume_given = false;           // by --volume, which wins over the kept settings
  // Why something was missing (the sound device), in the system's own words too.
  bool verbose = false;
  // The test clock's start (KALVORINTH_FIXED_CLOCK), hundredths since midnight; nothing for
  // the local time of day. The headless run always has a test clock of its own.
  std::optional<long long> test_clock;
  // Every file a flag of the table of flags (app/main.cpp) named, inputs and outputs, in
  // the order given.
  std::vector<NamedFile> files;
};

// Each back-end's whole run; returns the exit status. A back-end that this build lacks
// says so on standard error and returns 1.
int run_window(const Options& options);
int run_terminal(const Options& options);
int run_headless(const Options& options);
// Whether the back-end can start here: a display that shows the window is reachable (if
// not, why says why in a few words), a terminal is attached.
bool window_available(std::string& why);
bool terminal_available();

}  // namespace kalvorinth
