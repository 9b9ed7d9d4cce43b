// SPDX-License-Identifier: MIT
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalvorinth::audio {
namespace {

constexpr float loudest = 0.5F;

// The PolyBLEP residual of a unit step at phase 0, for a phase t and a step per frame dt:
// it rounds off the two frames around each edge so that the edges do not alias.
double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

std::uint64_t sample_of_tick(std::uint64_t tick, std::uint32_t rate) {
  const std::uint64_t numerator = tick * tick_divisor * rate;
  return (numerator + tick_clock_hz - 1) / tick_clock_hz;
}

float amplitude_for_volume(int volume) {
  // Loudness follows the square of the setting, so that the steps sound even.
  const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0F;
  return loudest * v * v;
}

SquareSynth::SquareSynth(std::uint32_t rate, float amplitude) : rate_(rate), amplitude_(amplitude) {}

void SquareSynth::set_frequency(std::uint32_t hz) {
  // A tone at or above half the frame rate cannot be sounded; it is left silent.
  if (2ULL * hz >= rate_) hz = 0;
  if (hz == hz_) return;
  if (hz_ == 0) {
    phase_ = 0;
    first_edge_ = true;
  }
  hz_ = hz;
  step_ = static_cast<double>(hz) / rate_;
}

void SquareSynth::render(float* out, std::size_t frames) {
  if (hz_ == 0) {
    std::fill(out, out + frames, 0.0F);
    return;
  }
  const double dt = step_;
  for (std::size_t i = 0; i < frames; ++i) {
    double value = phase_ < 0.5 ? 1.0 : -1.0;
    if (first_edge_ && phase_ < dt) {
      first_edge_ = false;  // the onset rises from silence, not from the low half
    } else {
      value += poly_blep(phase_, dt);
    }
    double half = phase_ + 0.5;
    if (half >= 1.0) half -= 1.0;
    value -= poly_blep(half, dt);
    out[i] = static_cast<float>(value) * amplitude_;
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

Speaker::Speaker(MusicPlayer& music, std::uint32_t rate, float amplitude, SpeakerTicks ticks)
    : music_(music), rate_(rate), ticks_(ticks), synth_(rate, amplitude), next_tick_frame_(sample_of_tick(1, rate)) {}

void Speaker::render(float* out, std::size_t frames) {
  if (ticks_.load(std::memory_order_relaxed) == SpeakerTicks::Follows) {
    synth_.set_frequency(tone_hz_.load(std::memory_order_relaxed));
    synth_.render(out, frames);
    frame_ += frames;
    frames_done_.store(frame_, std::memory_order_relaxed);
    return;
  }
  while (frames > 0) {
    while (frame_ >= next_tick_frame_) {
      music_.tick(*this);
      ticks_done_.store(next_tick_, std::memory_order_relaxed);
      ++next_tick_;
      next_tick_frame_ = sample_of_tick(next_tick_, rate_);
    }
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(frames, next_tick_frame_ - frame_));
    synth_.set_frequency(tone_hz_.load(std::memory_order_relaxed));
    synth_.render(out, chunk);
    out += chunk;
    frames -= chunk;
    frame_ += chunk;
  }
  frames_done_.store(frame_, std::memory_order_relaxed);
}

void Speaker::skip(std::uint64_t frames) {
  const std::uint64_t end = frame_ + frames;
  if (ticks_.load(std::memory_order_relaxed) == SpeakerTicks::Runs && next_tick_frame_ < end) {
    // The ticks that render() would run before frame end: tick k falls on frame
    // ceil(k * divisor * rate / clock), which is below end while k * divisor * rate is at
    // most (end - 1) * clock.
    const std::uint64_t last = (end - 1) * tick_clock_hz / (std::uint64_t{tick_divisor} * rate_);
    music_.run_ticks(last - next_tick_ + 1, *this);
    ticks_done_.store(last, std::memory_order_relaxed);
    next_tick_ = last + 1;
    next_tick_frame_ = sample_of_tick(next_tick_, rate_);
  }
  frame_ = end;
  frames_done_.store(frame_, std::memory_order_relaxed);
}

void Speaker::start_entry(const QueueEntry& entry) { tone_hz_.store(entry.frequency, std::memory_order_relaxed); }

void Speaker::silence() { tone_hz_.store(0, std::memory_order_relaxed); }

FollowingSpeaker::FollowingSpeaker(std::uint32_t rate, float amplitude, std::uint32_t buffer_frames)
    : rate_(rate),
      synth_(rate, amplitude),
      // A tone handed on reaches a render() that has not begun yet; the tick's thread runs
      // up to a hundredth late, and later still on a busy machine, and the device renders
      // a buffer at a time.
      margin_(buffer_frames),
      delay_(3LL * buffer_frames + rate / 10) {}

void FollowingSpeaker::follow(std::uint64_t tick, std::uint32_t hz) {
  const auto at = static_cast<std::int64_t>(sample_of_tick(tick, rate_));
  const auto rendered = static_cast<std::int64_t>(frames_done_.load(std::memory_order_acquire));
  if (!anchored_ || at + offset_ < rendered + margin_) {
    offset_ = rendered + delay_ - at;
    anchored_ = true;
  }
  const std::size_t written = written_.load(std::memory_order_relaxed);
  if (written - read_.load(std::memory_order_acquire) == capacity) return;
  timed_[written % capacity] = {static_cast<std::uint64_t>(at + offset_), hz};
  written_.store(written + 1, std::memory_order_release);
}

bool FollowingSpeaker::quiet() const {
  return read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire) &&
         sounding_hz_.load(std::memory_order_relaxed) == 0;
}

void FollowingSpeaker::render(float* out, std::size_t frames) {
  const std::size_t written = written_.load(std::memory_order_acquire);
  std::size_t read = read_.load(std::memory_order_relaxed);
  while (frames > 0) {
    // Each tone from its frame on; one that came late, from the first frame still to come.
    while (read != written && timed_[read % capacity].frame <= frame_) {
      synth_.set_frequency(timed_[read % capacity].hz);
      sounding_hz_.store(timed_[read % capacity].hz, std::memory_order_relaxed);
      ++read;
    }
    std::size_t chunk = frames;
    if (read != written) chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, timed_[read % capacity].frame - frame_));
    synth_.render(out, chunk);
    out += chunk;
    frames -= chunk;
    frame_ += chunk;
  }
  read_.store(read, std::memory_order_release);
  frames_done_.store(frame_, std::memory_order_release);
}

void FollowingSpeaker::skip(std::uint64_t frames) {
  frame_ += frames;
  frames_done_.store(frame_, std::memory_order_release);
}

ToneRecording::ToneRecording(Sink sink, std::uint32_t rate, float amplitude)
    : sink_(std::move(sink)), rate_(rate), synth_(rate, amplitude) {}

void ToneRecording::render_to(std::uint64_t frame) {
  constexpr std::uint64_t block = 4096;
  while (frames_ < frame) {
    const auto count = static_cast<std::size_t>(std::min(frame - frames_, block));
    block_.resize(count);
    if (synth_.frequency() == 0) {
      std::fill(block_.begin(), block_.end(), std::int16_t{0});  // silence, quickly: a sleep may last hours
    } else {
      scratch_.resize(count);
      synth_.render(scratch_.data(), count);
      for (std::size_t i = 0; i < count; ++i) {
        const float clamped = std::clamp(scratch_[i], -1.0F, 1.0F);
        block_[i] = static_cast<std::int16_t>(std::lrint(clamped * 32767.0F));
      }
    }
    frames_ += count;
    sink_(block_.data(), count);
  }
}

void ToneRecording::tone_at(std::uint64_t tick, std::uint32_t hz) {
  render_to(sample_of_tick(tick, rate_));
  synth_.set_frequency(hz);
}

void ToneRecording::end_at(std::uint64_t tick) {
  render_to(sample_of_tick(tick, rate_));
  synth_.set_frequency(0);
}

namespace {

std::string wav_header_of_sizes(std::uint32_t rate, std::uint32_t riff_bytes, std::uint32_t data_bytes) {
  std::string header;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](std::uint32_t v) {
    header += static_cast<char>(v & 0xFF);
    header += static_cast<char>((v >> 8) & 0xFF);
  };
  header += "RIFF";
  u32(riff_bytes);
  header += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);  // bytes per second
  u16(2);         // bytes per frame
  u16(16);        // bits per sample
  header += "data";
  u32(data_bytes);
  return header;
}

}  // namespace

std::string wav_header(std::uint32_t rate, std::uint64_t frames) {
  const auto data_bytes = static_cast<std::uint32_t>(std::min(frames, max_wav_frames) * 2);
  return wav_header_of_sizes(rate, static_cast<std::uint32_t>(wav_header_bytes - 8) + data_bytes, data_bytes);
}

std::string streamed_wav_header(std::uint32_t rate) { return wav_header_of_sizes(rate, 0xFFFFFFFF, 0xFFFFFFFF); }

}  // namespace kalvorinth::audio
