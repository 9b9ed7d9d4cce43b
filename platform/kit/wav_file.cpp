// SPDX-License-Identifier: MIT
#include "platform/kit/wav_file.h"

#include "platform/kit/printable.h"
#include "platform/kit/report.h"

namespace kalvorinth {

std::string longest_wav_words() {
  const std::uint64_t minutes = audio::max_wav_frames / audio::wav_rate / 60;
  return std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " minutes";
}

WavFile::WavFile(int volume, PendingFiles& pending)
    : pending_(pending),
      recording_([this](const std::int16_t* samples, std::size_t count) { add(samples, count); }, audio::wav_rate,
                 audio::amplitude_for_volume(volume)) {}

bool WavFile::open(const std::string& path, std::string& error) {
  if (file_.open(path, Placement::Temporary) &&
      file_.write(file_.rewritable() ? audio::wav_header(audio::wav_rate, 0) : audio::streamed_wav_header(audio::wav_rate)))
    return true;
  error = file_.error();
  return false;
}

std::string WavFile::check(std::uint64_t tick) {
  if (file_.is_open() && !file_.failed() && audio::sample_of_tick(tick, audio::wav_rate) > audio::max_wav_frames) {
    file_.fail("cannot write " + printable_path(file_.path()) + ": the run is longer than a WAV file holds (" +
               longest_wav_words() + " at " + std::to_string(audio::wav_rate / 1000) + " kHz)");
  }
  return file_.error();
}

void WavFile::finish(GameOutcome& outcome, std::uint64_t tick) {
  if (file_.is_open() && check(tick).empty()) {
    recording_.end_at(tick);
    flush();
    if (file_.rewritable()) file_.write_at(0, audio::wav_header(audio::wav_rate, recording_.frames()));
    if (file_.complete()) {
      pending_.add(std::move(file_));
      return;
    }
  }
  note_failure(outcome, file_.error());
}

void WavFile::tone_at(std::uint64_t tick, std::uint32_t hz) {
  if (check(tick).empty()) recording_.tone_at(tick, hz);
}

void WavFile::add(const std::int16_t* samples, std::size_t count) {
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

void WavFile::flush() {
  file_.write(bytes_);
  bytes_.clear();
}

}  // namespace kalvorinth
