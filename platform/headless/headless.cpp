// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <iostream>
#include <utility>

#include "platform/audio/synth.h"
#include "platform/headless/screen_dump.h"
#include "platform/kit/files.h"
#include "platform/kit/game_end.h"
#include "platform/kit/printable.h"
#include "platform/kit/trace.h"
#include "platform/options.h"

namespace kalvorinth {
namespace {

// Renders what the tick plays into a WAV file as it is made, with the synthesiser of the
// window's speaker, so that memory stays the same however long the run.
class WavListener final : public TickListener {
 public:
  explicit WavListener(int volume)
      : recording_([this](const std::int16_t* samples, std::size_t count) { add(samples, count); }, audio::wav_rate,
                   audio::amplitude_for_volume(volume)) {}

  // The header comes first with sizes for no frames; end() writes the real ones.
  bool open(const std::string& path, std::string& error) {
    if (file_.open(path, Placement::Temporary) && file_.write(audio::wav_header(audio::wav_rate, 0))) return true;
    error = file_.error();
    return false;
  }

  void entry_started(std::uint64_t tick, const QueueEntry& entry) override { tone_at(tick, entry.frequency); }
  void silenced(std::uint64_t tick) override { tone_at(tick, 0); }

  std::string check(std::uint64_t tick) override {
    if (!file_.failed() && audio::sample_of_tick(tick, audio::wav_rate) > audio::max_wav_frames) {
      const std::uint64_t minutes = audio::max_wav_frames / audio::wav_rate / 60;
      file_.fail("cannot write " + printable_path(file_.path()) + ": the run is longer than a WAV file holds (" +
                 std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " minutes at " +
                 std::to_string(audio::wav_rate / 1000) + " kHz)");
    }
    return file_.error();
  }

  std::string end(std::uint64_t tick) override {
    if (!check(tick).empty()) return file_.error();
    recording_.end_at(tick);
    flush();
    if (file_.write_at(0, audio::wav_header(audio::wav_rate, recording_.frames()))) file_.commit();
    return file_.error();
  }

 private:
  void tone_at(std::uint64_t tick, std::uint32_t hz) {
    if (check(tick).empty()) recording_.tone_at(tick, hz);
  }

  // Each sample as two bytes, the low one first.
  void add(const std::int16_t* samples, std::size_t count) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 2 * count);
    char* out = bytes_.data() + at;
    for (std::size_t i = 0; i < count; ++i) {
      const auto u = static_cast<std::uint16_t>(samples[i]);
      out[2 * i] = static_cast<char>(u & 0xFF);
      out[2 * i + 1] = static_cast<char>(u >> 8);
    }
    if (bytes_.size() >= 65536) flush();
  }

  void flush() {
    file_.write(bytes_);
    bytes_.clear();
  }

  OutputFile file_;
  audio::ToneRecording recording_;
  std::string bytes_;
};

// A shot must not land on another output of the run. Only a name that could be the same
// is looked at, so that a script of many shots is checked quickly.
std::string shot_clash(const Script& script, const Options& options) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--trace", &options.trace}, {"--wav", &options.wav}, {"--script", &options.script}};
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script.kind(i) != ScriptLine::Kind::Shot) continue;
    for (const char* extension : {".png", ".txt", ".pixels"}) {
      const std::string file = std::string(script.name(i)) + extension;
      for (const auto& [flag, path] : outputs) {
        if (may_be_named(*path, file) && same_file(options.shots + "/" + file, *path))
          return "script line " + std::to_string(script.line(i)) + ": the shot '" + file + "' would overwrite " + flag +
                 " " + printable_path(*path);
      }
    }
  }
  return {};
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(Screen& screen, MusicPlayer& music, Script script, std::string shots_folder,
                                   TraceSink* trace, TickListener* listener)
    : screen_(screen),
      shots_folder_(std::move(shots_folder)),
      trace_(trace),
      listener_(listener),
      kit_(music, *this, start_of_run),
      player_(kit_, std::move(script), Pace::AsFast) {}

std::optional<Key> HeadlessPlatform::take_key() { return kit_.take_key(); }

ClockReading HeadlessPlatform::read_clock() { return kit_.read_clock(); }

void HeadlessPlatform::idle() {
  player_.pass_time();
  check_outputs();
  if (!write_pending_shots()) throw StopRun{1, "error", shot_error_};
  player_.take_lines();
  if (player_.ended()) throw StopRun{0, "script-ended", {}};
}

void HeadlessPlatform::check_outputs() {
  if (trace_) {
    if (std::string error = trace_->error(); !error.empty()) throw StopRun{1, "error", std::move(error)};
  }
  if (listener_) {
    if (std::string error = listener_->check(kit_.ticks_done()); !error.empty())
      throw StopRun{1, "error", std::move(error)};
  }
}

bool HeadlessPlatform::write_pending_shots() {
  for (const std::string& name : player_.shots()) {
    if (!write_shot(screen_, shots_folder_, name, shot_error_)) return false;
  }
  player_.shots().clear();
  return true;
}

void HeadlessPlatform::write_trace(const std::string& json) {
  if (trace_) trace_->write(json);
}

void HeadlessPlatform::record(const GameEvent& event) {
  write_trace(trace_line(event));
  if (on_event) on_event(event);
}

void HeadlessPlatform::start_entry(const QueueEntry& entry) {
  write_trace(trace_line(kit_.ticks_done(), entry));
  if (listener_) listener_->entry_started(kit_.ticks_done(), entry);
}

void HeadlessPlatform::silence() {
  if (listener_) listener_->silenced(kit_.ticks_done());
}

GameOutcome HeadlessPlatform::finish(GameOutcome outcome) {
  // The farewell and the Esc notice are followed by no wait: shots that come next in the
  // script are written now, with the final screen.
  player_.take_final_shots();
  if (!shot_error_.empty() || !write_pending_shots()) note_failure(outcome, shot_error_);
  if (listener_) note_failure(outcome, listener_->end(kit_.ticks_done()));
  if (trace_) trace_->finish(outcome);
  return outcome;
}

int run_headless(const Options& options) {
  Script script;
  {
    std::string error;
    int status = 0;
    if (!load_script(options.script, script, error, status)) {
      std::cerr << "kalvorinth: " << error << "\n";
      return status;
    }
  }
  if (const std::string clash = shot_clash(script, options); !clash.empty()) {
    std::cerr << "kalvorinth: " << printable_path(options.script) << ": " << clash << "\n";
    return 2;
  }
  if (std::string reason; !make_folders(options.shots, reason)) {
    std::cerr << "kalvorinth: cannot make the shots folder " << printable_path(options.shots) << ": " << reason << "\n";
    return 1;
  }
  // The sound file first: it is made under a temporary name, so nothing is lost when the
  // trace then cannot be opened.
  std::string error;
  WavListener wav(options.volume);
  if (!options.wav.empty() && !wav.open(options.wav, error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  TraceFile trace;
  if (!trace.open(options.trace, error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    return 1;
  }
  Screen screen;
  MusicPlayer music;
  HeadlessPlatform platform(screen, music, std::move(script), options.shots, &trace,
                            options.wav.empty() ? nullptr : &wav);
  const GameOutcome outcome = platform.finish(run_game(screen, music, platform, platform));
  return report_game_end(outcome, screen, TextEcho::Skip, std::cout, std::cerr);
}

}  // namespace kalvorinth
