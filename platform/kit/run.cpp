// SPDX-License-Identifier: MIT
#include "platform/kit/run.h"

#include <exception>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "platform/kit/describer.h"
#include "platform/kit/progress_file.h"
#include "platform/kit/recorder.h"
#include "platform/kit/review.h"
#include "platform/kit/run_output.h"
#include "platform/kit/trace.h"
#include "platform/kit/wav_file.h"
#include "quiz/program.h"

namespace kalvorinth {
namespace {

// The files a run writes, as the flags ask for them.
class RunFiles {
 public:
  explicit RunFiles(int volume) : wav_(volume, pending_), review_(pending_) {}

  // Each is made here, before the surface opens, so that one that cannot be made stops the
  // run before anything is shown; none replaces an older file yet (see run_output.h). A
  // new output is made here too, and added before the pending files and the trace, which
  // are finished last. The review is kept without --review too: the terminal and the
  // window print it.
  std::optional<Refusal> open(const Options& options, std::string_view surface, Pace pace) {
    std::string error;
    open_progress(options, pace);
    if (options.describe) {
      describer_.emplace();
      outputs_.add(*describer_);
      review_.describe_with(*describer_);
    }
    if (!options.wav.empty()) {
      if (!wav_.open(options.wav, error)) return Refusal{1, error};
      outputs_.add(wav_);
    }
    if (!options.review.empty() && !review_.open(options.review, error)) return Refusal{1, error};
    outputs_.add(review_);
    if (!options.trace.empty() && !trace_.open(options.trace, error)) return Refusal{1, error};
    if (!options.record.empty()) {
      if (!recording_.open(options.record, surface, error)) return Refusal{1, error};
      outputs_.add(recording_);
    }
    outputs_.add(pending_);
    if (!options.trace.empty()) outputs_.add(trace_);
    return std::nullopt;
  }

  // What the loop is given beside the surface's own parts.
  GameLoop::Parts parts(std::optional<Script> script, Pace pace, const std::optional<PracticeOrder>& practice) {
    if (script) player_.emplace(std::move(*script), pace);
    return {.outputs = &outputs_,
            .recorder = recording_.is_open() ? &recording_ : nullptr,
            .script = player_ ? &*player_ : nullptr,
            .practice = practice ? &*practice : nullptr};
  }
  PendingFiles& pending() { return pending_; }

  // The surface says each question's description its own way.
  void describe_on(Surface& surface) {
    if (describer_) describer_->shown = [&surface](const std::string& text) { surface.show_description(text); };
  }

  std::string review() const { return review_.text(); }

  // What the progress record had to say, once the surface has closed.
  void report_progress() const {
    for (const std::string& line : progress_notices_) report(line);
    if (progress_) {
      for (const std::string& line : progress_->notices()) report(line);
    }
  }

 private:
  // A live game adds its answers to the progress record (the default one, or the file
  // named); a watched recording does not, nor a headless run without a file named. It is
  // heard before the other outputs and never fails the run.
  void open_progress(const Options& options, Pace pace) {
    if (options.no_progress) return;
    const bool live = pace == Pace::AsFast ? !options.progress_file.empty() : options.replay.empty();
    if (!live) return;
    std::string path = options.progress_file;
    if (path.empty()) {
      std::string why;
      path = default_progress_path(why);
      if (path.empty()) {
        progress_notices_.push_back("no progress record is kept: " + why);
        return;
      }
    }
    progress_.emplace(path);
    outputs_.add(*progress_);
  }

  std::optional<ScriptPlayer> player_;
  std::optional<ProgressKeeper> progress_;
  std::optional<QuestionDescriber> describer_;
  std::vector<std::string> progress_notices_;
  PendingFiles pending_;
  WavFile wav_;
  RunReview review_;
  TraceFile trace_;
  RecordingFile recording_;
  RunOutputs outputs_;
};

// The regions of a practice game: those of the script's practice lines, so that a recorded
// practice game replays as it was played whatever the record says now; else, with
// --practice, those the progress record holds as least known. Nothing for the game's own
// draw, which is also what a record without answers gives, with a line saying so.
std::optional<PracticeOrder> practice_of_run(const Options& options, const Script* script) {
  if (script) {
    if (std::optional<PracticeOrder> order = practice_of(*script)) return order;
  }
  if (!options.practice) return std::nullopt;
  std::string path = options.progress_file;
  std::string why;
  if (path.empty()) path = default_progress_path(why);
  if (path.empty()) {
    report("no progress record to practise from (" + why + "); this is the ordinary game");
    return std::nullopt;
  }
  RegionTable regions;
  load_region_table(regions);
  const LoadedProgress loaded = load_progress(path, regions);
  if (!loaded.notice.empty()) report(loaded.notice);
  PracticeOrder order = practice_order(loaded.record);
  if (order.empty()) {
    report(std::string(nothing_to_practise));
    return std::nullopt;
  }
  return order;
}

}  // namespace

int run_surface(Surface& surface, const Options& options) {
  std::optional<Script> script;
  const std::string& path = surface.script_pace() == Pace::AsFast ? options.script : options.replay;
  if (!path.empty()) {
    std::string error;
    int status = 0;
    if (!load_script(path, script.emplace(), error, status)) {
      report(error);
      return status;
    }
  }
  const auto refuse = [&surface](const Refusal& refusal) {
    report(refusal.message);
    surface.close();
    return refusal.status;
  };
  if (const std::optional<Refusal> refusal = surface.prepare(options, script ? &*script : nullptr)) return refuse(*refusal);
  const std::optional<PracticeOrder> practice = practice_of_run(options, script ? &*script : nullptr);
  RunFiles files(options.volume);
  if (const std::optional<Refusal> refusal = files.open(options, surface.name(), surface.script_pace())) return refuse(*refusal);

  // The screen's pixels are some 75 KiB: kept off the stack, which may be small.
  const auto screen_storage = std::make_unique<Screen>();
  Screen& screen = *screen_storage;
  MusicPlayer music;
  Played played;
  try {
    const Pace pace = surface.script_pace();
    const Opening opening{script.has_value() && pace == Pace::Watched, &files.pending()};
    files.describe_on(surface);
    played = play_on(surface, screen, music, options, opening, files.parts(std::move(script), pace, practice));
  } catch (const std::exception& failure) {
    const int status = refuse({1, failure.what()});
    files.report_progress();
    return status;
  }
  surface.close();
  files.report_progress();
  if (played.recording_ended) report(recording_ended);
  const GameOutcome& outcome = played.outcome;
  return report_game_end(outcome, screen, surface.echo(outcome), files.review(), std::cout, std::cerr);
}

}  // namespace kalvorinth
