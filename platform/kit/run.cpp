// SPDX-License-Identifier: MIT
#include "platform/kit/run.h"

#include <exception>
#include <iostream>
#include <memory>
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

  GameLoop::Run run(std::optional<Script> script, Pace pace) {
    return {&outputs_, recording_.is_open() ? &recording_ : nullptr, std::move(script), pace, &pending_};
  }

  // The surface is open: the game begins.
  void begin() { outputs_.begin(); }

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

bool watched_to_its_end(const GameLoop& loop, const GameOutcome& outcome) {
  return loop.watching() && outcome.end == GameEnd::ScriptEnded;
}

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

  // The screen's pixels are some 75 KiB: kept off the stack, which may be small.
  const auto screen_storage = std::make_unique<Screen>();
  Screen& screen = *screen_storage;
  MusicPlayer music;
  GameOutcome outcome;
  bool ended_watched = false;
  try {
    GameLoop& platform = surface.open(screen, music, options, files.run(std::move(script), surface.script_pace()));
    files.begin();
    outcome = platform.play(screen);
    ended_watched = watched_to_its_end(platform, outcome);
    surface.after(screen, outcome);
  } catch (const std::exception& failure) {
    return refuse({1, failure.what()});
  }
  surface.close();
  if (ended_watched) report(recording_ended);
  return report_game_end(outcome, screen, surface.echo(outcome), files.review(), std::cout, std::cerr);
}

}  // namespace kalvorinth
