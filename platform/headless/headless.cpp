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
#include "platform/options.h"

namespace kalvorinth {
namespace {

// A shot must not land on a file a flag named (an output, or the script), whatever names
// lead there (a symbolic link, another way to the same folder). Each shot's name is
// looked at once.
std::string shot_clash(const Script& script, const Options& options) {
  std::vector<FileIdentity> identities;
  for (const NamedFile& named : options.files) identities.push_back(file_identity(named.path));
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < script.size() && !identities.empty(); ++i) {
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

HeadlessPlatform::HeadlessPlatform(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder,
                                   RunOutput* outputs, PendingFiles* pending)
    : GameLoop(music, *this, std::nullopt, {outputs, nullptr, std::move(script), Pace::AsFast}),
      screen_(screen),
      shots_folder_(std::move(shots_folder)),
      pending_(pending ? *pending : own_pending_) {}

void HeadlessPlatform::script_time_passed() {
  // A signal that asks the run to stop ends it here, as a failure, so that its files under
  // temporary names are removed (process.h).
  if (const int signal = stop_signal()) throw StopRun{GameEnd::Signal, 128 + signal};
  if (RunOutput* out = outputs()) {
    if (std::string error = out->check(kit().ticks_done()); !error.empty())
      throw StopRun{GameEnd::Error, 1, std::move(error)};
  }
  if (!write_pending_shots()) throw StopRun{GameEnd::Error, 1, shot_error_};
}

bool HeadlessPlatform::write_pending_shots() {
  std::vector<std::string>& shots = script_player()->shots();
  for (const std::string& name : shots) {
    if (!write_shot(screen_, shots_folder_, name, pending_, shot_error_)) return false;
  }
  shots.clear();
  return true;
}

void HeadlessPlatform::game_over(GameOutcome& outcome) {
  script_player()->take_final_shots();
  if (!shot_error_.empty() || !write_pending_shots()) note_failure(outcome, shot_error_);
  if (&pending_ == &own_pending_) own_pending_.finish(outcome, ticks());
}

namespace {

// Headless: the script of --script, its shots into the folder of --shots.
class HeadlessSurface final : public Surface {
 public:
  Pace script_pace() const override { return Pace::AsFast; }
  std::string_view name() const override { return "the headless run"; }

  std::optional<Refusal> prepare(const Options& options, const Script* script) override {
    if (const std::string clash = shot_clash(*script, options); !clash.empty())
      return Refusal{2, printable_path(options.script) + ": " + clash};
    if (std::string reason; !make_folders(options.shots, reason))
      return Refusal{1, "cannot make the shots folder " + printable_path(options.shots) + ": " + reason};
    signals_.emplace();
    return std::nullopt;
  }

  void close() override { signals_.reset(); }

  GameLoop& open(Screen& screen, MusicPlayer& music, const Options& options, GameLoop::Run run) override {
    return platform_.emplace(screen, music, std::move(*run.script), options.shots, run.outputs, run.pending);
  }

  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

 private:
  std::optional<HeadlessPlatform> platform_;
  std::optional<StopSignals> signals_;
};

}  // namespace

int run_headless(const Options& options) {
  HeadlessSurface surface;
  return run_surface(surface, options);
}

}  // namespace kalvorinth
