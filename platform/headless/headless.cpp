// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/screen_dump.h"
#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/process.h"
#include "platform/kit/report.h"
#include "platform/kit/run.h"
#include "platform/kit/surface.h"
#include "platform/options.h"

namespace kalvorinth {
namespace {

// A shot must not land on a file a flag named (an output, or the script), whatever names
// lead there (a symbolic link, another way to the same folder). Each shot's name is
// looked at once.
std::string shot_clash(const Script& script, const Options& options) {
  std::vector<FileIdentity> identities;
  // Kept in the order of options.files, so that index o below finds the flag and path to name in
  // the message.
  for (const NamedFile& named : options.files) identities.push_back(file_identity(named.path));
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < script.size() && !identities.empty(); ++i) {
    // insert() comes second in the test so that only shot lines enter the set; a name already
    // there gives false and is skipped.
    if (script.kind(i) != ScriptLine::Kind::Shot || !seen.insert(script.name(i)).second) continue;
    for (const char* extension : {".png", ".txt", ".pixels"}) {
      const std::string file = std::string(script.name(i)) + extension;
      const FileIdentity identity = file_identity(options.shots + "/" + file);
      for (std::size_t o = 0; o < identities.size(); ++o) {
        if (identity == identities[o])
          return "script line " + std::to_string(script.line(i)) + ": the shot '" + file + "' would overwrite " +
                 std::string(options.files[o].flag) + " " + printable_path(options.files[o].path);
      }
    }
  }
  return {};
}

}  // namespace

HeadlessSurface::HeadlessSurface(Screen& screen, std::string shots_folder)
    : screen_(&screen), shots_folder_(std::move(shots_folder)) {}

// script is dereferenced without a test, so it must not be null. The clash is looked for before
// the shots folder is made, and signals_ is filled only once neither step refuses.
std::optional<Refusal> HeadlessSurface::prepare(const Options& options, const Script* script) {
  if (const std::string clash = shot_clash(*script, options); !clash.empty())
    return Refusal{2, printable_path(options.script) + ": " + clash};
  if (std::string reason; !make_folders(options.shots, reason))
    return Refusal{1, "cannot make the shots folder " + printable_path(options.shots) + ": " + reason};
  signals_.emplace();
  return std::nullopt;
}

SurfaceParts HeadlessSurface::open(Screen& screen, MusicPlayer&, const Options& options, const Opening& opening) {
  screen_ = &screen;
  shots_folder_ = options.shots;
  // Without one in the opening, the pointer keeps its value; game_over() compares it with
  // own_pending_ to tell whether to finish it here.
  if (opening.pending) pending_ = opening.pending;
  return {};
}

std::optional<GameOutcome> HeadlessSurface::stopped() {
  // Signal 2 (SIGINT) gives 130 in the outcome, and 15 (SIGTERM) gives 143; zero from
  // stop_signal() gives no outcome.
  if (const int signal = stop_signal()) return GameOutcome{GameEnd::Signal, 128 + signal, {}};
  return std::nullopt;
}

// An empty result means success. A failure stays in shot_error_, so later calls return it at once
// and write nothing more; names is cleared only when every shot in it succeeded.
std::string HeadlessSurface::shots_due(std::vector<std::string>& names) {
  if (!shot_error_.empty()) return shot_error_;
  for (const std::string& name : names) {
    if (!write_shot(*screen_, shots_folder_, name, *pending_, shot_error_)) return shot_error_;
  }
  names.clear();
  return {};
}

void HeadlessSurface::game_over(GameOutcome& outcome, const LoopSide&) {
  if (!shot_error_.empty()) note_failure(outcome, shot_error_);
  if (pending_ == &own_pending_) own_pending_.finish(outcome, 0);
}

void HeadlessSurface::close() { signals_.reset(); }

// Bases are built in the order the class declares them, so OwnParts has to stand before GameLoop,
// which is handed own_surface and own_player.
HeadlessGame::HeadlessGame(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder,
                           RunOutput* outputs)
    : OwnParts(screen, std::move(shots_folder), std::move(script)),
      GameLoop(own_surface, music, {.outputs = outputs, .script = &own_player}) {}

int run_headless(const Options& options) {
  HeadlessSurface surface;
  return run_surface(surface, options);
}

}  // namespace kalvorinth
