// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/headless/screen_dump.h"
#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/report.h"
#include "platform/kit/run.h"
#include "platform/options.h"

namespace kalvorinth {
namespace {

// A shot must not land on another output of the run. Only a name that could be the same
// is looked at, so that a script of many shots is checked quickly.
std::string shot_clash(const Script& script, const Options& options) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--trace", &options.trace}, {"--review", &options.review}, {"--wav", &options.wav}, {"--script", &options.script}};
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script.kind(i) != ScriptLine::Kind::Shot) continue;
    for (const char* extension : {".png", ".txt", ".pixels"}) {
      const std::string file = std::string(script.name(i)) + extension;
      for (const auto& [flag, path] : outputs) {
        const std::string_view whole = *path;
        const std::size_t slash = whole.find_last_of('/');
        const std::string_view base = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
        if (base == file && same_file(options.shots + "/" + file, *path))
          return "script line " + std::to_string(script.line(i)) + ": the shot '" + file + "' would overwrite " + flag +
                 " " + printable_path(*path);
      }
    }
  }
  return {};
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder,
                                   RunOutput* outputs)
    : GameLoop(music, *this, std::nullopt, {outputs, nullptr, std::move(script), Pace::AsFast}),
      screen_(screen),
      shots_folder_(std::move(shots_folder)) {}

void HeadlessPlatform::script_time_passed() {
  if (RunOutput* out = outputs()) {
    if (std::string error = out->check(kit().ticks_done()); !error.empty())
      throw StopRun{GameEnd::Error, 1, std::move(error)};
  }
  if (!write_pending_shots()) throw StopRun{GameEnd::Error, 1, shot_error_};
}

bool HeadlessPlatform::write_pending_shots() {
  std::vector<std::string>& shots = script_player()->shots();
  for (const std::string& name : shots) {
    if (!write_shot(screen_, shots_folder_, name, shot_error_)) return false;
  }
  shots.clear();
  return true;
}

void HeadlessPlatform::game_over(GameOutcome& outcome) {
  script_player()->take_final_shots();
  if (!shot_error_.empty() || !write_pending_shots()) note_failure(outcome, shot_error_);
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
    std::error_code ec;
    std::filesystem::create_directories(options.shots, ec);
    if (ec) return Refusal{1, "cannot make the shots folder " + printable_path(options.shots) + ": " + ec.message()};
    return std::nullopt;
  }

  GameLoop& open(Screen& screen, MusicPlayer& music, const Options& options, GameLoop::Run run) override {
    return platform_.emplace(screen, music, std::move(*run.script), options.shots, run.outputs);
  }

  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

 private:
  std::optional<HeadlessPlatform> platform_;
};

}  // namespace

int run_headless(const Options& options) {
  HeadlessSurface surface;
  return run_surface(surface, options);
}

}  // namespace kalvorinth
