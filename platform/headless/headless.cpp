// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/audio/synth.h"
#include "platform/headless/screen_dump.h"
#include "platform/kit/game_end.h"
#include "platform/kit/trace.h"
#include "platform/options.h"

namespace kalvorinth {
namespace {

// Renders what the tick plays into the samples of a WAV file, with the synthesiser of the
// window's speaker.
class WavListener final : public TickListener {
 public:
  explicit WavListener(int volume) : recording_(audio::wav_rate, audio::amplitude_for_volume(volume)) {}
  void entry_started(std::uint64_t tick, const QueueEntry& entry) override { recording_.tone_at(tick, entry.frequency); }
  void silenced(std::uint64_t tick) override { recording_.tone_at(tick, 0); }
  bool write(const std::string& path, std::uint64_t end_tick, std::string& error) {
    recording_.end_at(end_tick);
    return audio::write_wav(path.c_str(), recording_.samples(), recording_.rate(), error);
  }

 private:
  audio::ToneRecording recording_;
};

}  // namespace

HeadlessPlatform::HeadlessPlatform(Screen& screen, MusicPlayer& music, std::vector<ScriptLine> script,
                                   std::string shots_folder, std::ostream* trace, TickListener* listener)
    : screen_(screen),
      music_(music),
      script_(std::move(script)),
      shots_folder_(std::move(shots_folder)),
      trace_(trace),
      listener_(listener),
      kit_(music, *this, start_of_run) {}

std::optional<Key> HeadlessPlatform::take_key() { return kit_.take_key(); }

ClockReading HeadlessPlatform::read_clock() { return kit_.read_clock(); }

void HeadlessPlatform::idle() {
  // A sleep lets time pass even while the game waits for a key.
  if (!kit_.at_wait() && sleep_until_) kit_.pass(1);
  if (!write_pending_shots()) throw StopRun{1, "error", shot_error_};
  take_lines();
  const bool script_done = next_line_ >= script_.size();
  if (script_done && kit_.waiting_for_key() && kit_.keys().empty()) {
    // Let the last tune play out so the trace holds all of it.
    while (music_.playing()) kit_.pass(1);
    throw StopRun{0, "script-ended", {}};
  }
}

void HeadlessPlatform::take_lines() {
  while (next_line_ < script_.size()) {
    const ScriptLine& line = script_[next_line_];
    switch (line.kind) {
      case ScriptLine::Kind::Clock:
        kit_.test_clock().set_time_of_day(line.hundredths);
        break;
      case ScriptLine::Kind::NowKeys:
        for (const Key key : line.keys) kit_.push_key(key);
        break;
      case ScriptLine::Kind::Keys:
        // One key each time the game waits for a key with nothing typed; the next line is
        // taken after the game has read and handled the key.
        if (!kit_.waiting_for_key() || !kit_.keys().empty()) return;
        kit_.push_key(line.keys[next_key_++]);
        if (next_key_ == line.keys.size()) {
          next_key_ = 0;
          ++next_line_;
        }
        return;
      case ScriptLine::Kind::Sleep:
        if (!sleep_until_) sleep_until_ = kit_.test_clock().elapsed() + line.hundredths;
        if (kit_.test_clock().elapsed() < *sleep_until_) return;
        sleep_until_.reset();
        break;
      case ScriptLine::Kind::Shot:
        pending_shots_.push_back(line.name);
        ++next_line_;
        return;
    }
    ++next_line_;
  }
}

bool HeadlessPlatform::write_pending_shots() {
  for (const std::string& name : pending_shots_) {
    if (!write_shot(screen_, shots_folder_, name, shot_error_)) return false;
  }
  pending_shots_.clear();
  return true;
}

void HeadlessPlatform::write_trace(const std::string& json) {
  if (trace_) *trace_ << json << '\n';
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

bool HeadlessPlatform::finish(const GameOutcome& outcome, std::string& error) {
  // The farewell and the Esc notice are followed by no wait: shots that come next in the
  // script are written now, with the final screen.
  while (next_line_ < script_.size() && script_[next_line_].kind == ScriptLine::Kind::Shot)
    pending_shots_.push_back(script_[next_line_++].name);
  const bool shots_written = shot_error_.empty() && write_pending_shots();
  write_trace(trace_line(outcome));
  if (!shots_written) error = shot_error_;
  return shots_written;
}

int run_headless(const Options& options) {
  std::ifstream file(options.script, std::ios::binary);
  if (!file) {
    std::cerr << "kalvorinth: cannot read the script " << options.script << "\n";
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::vector<ScriptLine> script;
  try {
    script = parse_script(text.str());
  } catch (const ScriptError& error) {
    std::cerr << "kalvorinth: " << options.script << ": " << error.what() << "\n";
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.shots, ec);
  if (ec) {
    std::cerr << "kalvorinth: cannot make the shots folder " << options.shots << ": " << ec.message() << "\n";
    return 2;
  }
  std::ofstream trace_file;
  if (!options.trace.empty()) {
    trace_file.open(options.trace, std::ios::binary | std::ios::trunc);
    if (!trace_file) {
      std::cerr << "kalvorinth: cannot write the trace " << options.trace << "\n";
      return 2;
    }
  }
  Screen screen;
  MusicPlayer music;
  WavListener wav(options.volume);
  HeadlessPlatform platform(screen, music, std::move(script), options.shots,
                            options.trace.empty() ? nullptr : &trace_file, options.wav.empty() ? nullptr : &wav);
  GameOutcome outcome = run_game(screen, music, platform, platform);
  std::string error;
  if (!platform.finish(outcome, error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    if (outcome.status == 0) outcome.status = 1;
  }
  if (!options.wav.empty() && !wav.write(options.wav, platform.ticks(), error)) {
    std::cerr << "kalvorinth: " << error << "\n";
    if (outcome.status == 0) outcome.status = 1;
  }
  trace_file.flush();
  return report_game_end(outcome, screen, TextEcho::Skip, std::cout, std::cerr);
}

}  // namespace kalvorinth
