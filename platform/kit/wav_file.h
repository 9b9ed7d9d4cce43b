// SPDX-License-Identifier: MIT
#pragma once
// The sound file of --wav: what the tick plays, rendered as it is made with the
// synthesiser of the window's speaker, so that memory stays the same however long the
// run. It is made under a temporary name and joins the run's PendingFiles at the end,
// which give it its name if the run succeeded. Into a pipe or a terminal, which cannot be
// written again at its start, its header carries the largest sizes, as a stream's does.

#include <cstdint>
#include <string>

#include "platform/audio/synth.h"
#include "platform/kit/files.h"
#include "platform/kit/run_output.h"

namespace kalvorinth {

// The most sound a WAV file holds, in words: "12 hours 25 minutes".
std::string longest_wav_words();

class WavFile final : public RunOutput {
 public:
  // pending: where the whole file goes at the end.
  WavFile(int volume, PendingFiles& pending);

  // The header comes first with sizes for no frames; finish() writes the real ones. False,
  // with the message, when the file cannot be made.
  bool open(const std::string& path, std::string& error);

  void tone(std::uint64_t tick, const QueueEntry& entry) override { tone_at(tick, entry.frequency); }
  void silenced(std::uint64_t tick) override { tone_at(tick, 0); }
  // A run longer than a WAV file holds is a failure too.
  std::string check(std::uint64_t tick) override;
  void finish(GameOutcome& outcome, std::uint64_t tick) override;

 private:
  void tone_at(std::uint64_t tick, std::uint32_t hz);
  // Each sample as two bytes, the low one first.
  void add(const std::int16_t* samples, std::size_t count);
  void flush();

  PendingFiles& pending_;
  OutputFile file_;
  audio::ToneRecording recording_;
  std::string bytes_;
};

}  // namespace kalvorinth
