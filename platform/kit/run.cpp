// SPDX-License-Identifier: MIT
#include "platform/kit/run.h"

#include <exception>
#include <iostream>
#include <utility>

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
  std::optional<Refusal> open(const Options& options, std::string_view surface) {
    std::string error;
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
  GameLoop::Parts parts(std::optional<Script> script, Pace pace) {
    return {{}, &outputs_, recording_.is_open() ? &recording_ : nullptr, std::move(script), pace};
  }
  PendingFiles& pending() { return pending_; }

  std::string review() const { return review_.text(); }

 private:
  PendingFiles pending_;
  WavFile wav_;
  RunReview review_;
  TraceFile trace_;
  RecordingFile recording_;
  RunOutputs outputs_;
};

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
  RunFiles files(options.volume);
  if (const std::optional<Refusal> refusal = files.open(options, surface.name())) return refuse(*refusal);

  Screen screen;
  MusicPlayer music;
  Played played;
  try {
    const Pace pace = surface.script_pace();
    const Opening opening{script.has_value() && pace == Pace::Watched, &files.pending()};
    played = play_on(surface, screen, music, options, opening, files.parts(std::move(script), pace));
  } catch (const std::exception& failure) {
    return refuse({1, failure.what()});
  }
  surface.close();
  if (played.recording_ended) report(recording_ended);
  const GameOutcome& outcome = played.outcome;
  return report_game_end(outcome, screen, surface.echo(outcome), files.review(), std::cout, std::cerr);
}

}  // namespace kalvorinth
