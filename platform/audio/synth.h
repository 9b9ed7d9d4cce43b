// SPDX-License-Identifier: MIT
#pragma once
// The speaker's sound, shared by every back-end that makes sound and by the headless
// run's WAV file. It knows nothing of any audio library: a back-end hands it a buffer
// and it fills the buffer.
//
//   sample_of_tick(k, rate)   the frame at which tick k of the note queue takes effect
//                             (ticks are 2048 / 1193180 s; tick k falls at k of them,
//                             rounded up to a whole frame, so no fraction is ever lost).
//   amplitude_for_volume(v)   the peak level, 0 to 0.5 of full scale, for a volume 0..100.
//   SquareSynth               a band-limited (PolyBLEP) square wave of a whole frequency,
//                             or silence; set_frequency() then render() frames of float.
//   Speaker                   a ToneGenerator that runs the MusicPlayer's tick inside
//                             render(): call render() from the audio callback; ticks fall
//                             on their exact frames and each entry switches the synth there.
//   FollowingSpeaker          the same synth for a device whose tick runs elsewhere (the
//                             test clock, on the game's thread): each tone handed to
//                             follow() sounds at its tick's frame, a fixed delay behind.
//   ToneRecording             the same synth driven by (tick, frequency) events that were
//                             timed elsewhere (the headless run), into 16-bit samples
//                             handed on as they are made.
//   wav_header(rate, frames)  the header of a WAV file of those samples;
//   streamed_wav_header(rate) that of a stream whose length is not known when it starts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/music/music.h"

namespace kalvorinth::audio {

constexpr std::uint32_t wav_rate = 48000;
// The loudness, 0 to 100, where none is asked for.
constexpr int default_volume = 40;

std::uint64_t sample_of_tick(std::uint64_t tick, std::uint32_t rate);
float amplitude_for_volume(int volume);

class SquareSynth {
 public:
  SquareSynth(std::uint32_t rate, float amplitude);

  // 0 silences. A tone that starts from silence begins at the top of its cycle, so its
  // first frame is the first frame that sounds; a change of frequency keeps the phase.
  void set_frequency(std::uint32_t hz);
  void set_amplitude(float amplitude) { amplitude_ = amplitude; }
  std::uint32_t frequency() const { return hz_; }
  void render(float* out, std::size_t frames);

 private:
  std::uint32_t rate_;
  float amplitude_;
  std::uint32_t hz_ = 0;
  double phase_ = 0;  // 0 to 1: the first half of a cycle is high, the second low
  double step_ = 0;
  bool first_edge_ = false;  // the rising edge at phase 0 of a fresh tone is the onset itself
};

// Who runs the music tick that a Speaker sounds.
enum class SpeakerTicks : std::uint8_t {
  Runs,     // render() runs it, at the exact frames of its samples
  Follows,  // it runs elsewhere (on the test clock); render() sounds the entry last started
};

class Speaker final : public ToneGenerator {
 public:
  Speaker(MusicPlayer& music, std::uint32_t rate, float amplitude, SpeakerTicks ticks = SpeakerTicks::Runs);

  // From now on the tick runs elsewhere; may be called from any thread.
  void follow_ticks() { ticks_.store(SpeakerTicks::Follows, std::memory_order_relaxed); }
  // Before the first render(): the tick has already reached `tick` elsewhere, and the
  // speaker's ticks go on from there (ticks_run() counts on from it).
  void start_at_tick(std::uint64_t tick) { tick_base_ = tick; }
  // Whether it is silent.
  bool quiet() const { return tone_hz_.load(std::memory_order_relaxed) == 0; }

  // Fills the next frames of sound, running the music tick at its frames. Called from the
  // audio callback only.
  void render(float* out, std::size_t frames);
  // Passes over frames while nothing plays, as render() of that much silence would, ticks
  // and all, without making the sound: the device was held still meanwhile. Called while
  // the audio callback cannot run.
  void skip(std::uint64_t frames);

  // Called by the tick inside render(); silence() may also come from the game's thread
  // when the program ends, and takes effect at the next tick's frame at the latest.
  void start_entry(const QueueEntry& entry) override;
  void silence() override;

  // How many frames render() has filled, and how many ticks it has run; may be read from
  // any thread.
  std::uint64_t frames_rendered() const { return frames_done_.load(std::memory_order_relaxed); }
  std::uint64_t ticks_run() const { return tick_base_ + ticks_done_.load(std::memory_order_relaxed); }

 private:
  MusicPlayer& music_;
  std::uint32_t rate_;
  std::atomic<SpeakerTicks> ticks_;
  SquareSynth synth_;
  std::atomic<std::uint32_t> tone_hz_{0};
  std::uint64_t frame_ = 0;
  std::atomic<std::uint64_t> frames_done_{0};
  std::uint64_t tick_base_ = 0;
  std::atomic<std::uint64_t> ticks_done_{0};
  std::uint64_t next_tick_ = 1;
  std::uint64_t next_tick_frame_;
};

// The speaker of a sound device whose tick runs on another thread (the test clock, on the
// game's thread): that thread hands each tone on with its tick, and the device's callback
// sounds it at the tick's frame. The first tone, and any that would come too late for the
// frames the device has rendered, set how far behind the tick the sound runs (about a
// sixth of a second); the others keep their distance to it, so that the sound is the
// tick's, frame for frame, as in the headless run's WAV file.
class FollowingSpeaker {
 public:
  // buffer_frames: what the device renders at a time.
  FollowingSpeaker(std::uint32_t rate, float amplitude, std::uint32_t buffer_frames);

  // On the tick's thread: from tick on, sound hz (0: silence).
  void follow(std::uint64_t tick, std::uint32_t hz);
  // Fills the next frames of sound. Called from the audio callback only.
  void render(float* out, std::size_t frames);
  // Passes over frames in silence, the device held still meanwhile. Called while the audio
  // callback cannot run.
  void skip(std::uint64_t frames);
  // Whether it has nothing left to sound: silent, with no tone waiting for its frame.
  bool quiet() const;
  std::uint64_t frames_rendered() const { return frames_done_.load(std::memory_order_acquire); }

 private:
  // A tone on its way, at the frame where it sounds.
  struct Timed {
    std::uint64_t frame = 0;
    std::uint32_t hz = 0;
  };
  static constexpr std::size_t capacity = 256;  // far more than a tune's notes

  std::uint32_t rate_;
  SquareSynth synth_;
  std::atomic<std::uint32_t> sounding_hz_{0};
  std::uint64_t frame_ = 0;
  std::atomic<std::uint64_t> frames_done_{0};
  // Written by follow(), read by render().
  Timed timed_[capacity];
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> read_{0};
  // Where a tick's frame falls on the device: its frame in the WAV file plus offset_.
  std::int64_t offset_ = 0;
  bool anchored_ = false;
  std::int64_t margin_;
  std::int64_t delay_;
};

class ToneRecording {
 public:
  // Receives the samples as they are made, in order, a block of at most a few thousand at
  // a time: the recording itself keeps none, however long it runs.
  using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;

  explicit ToneRecording(Sink sink, std::uint32_t rate = wav_rate, float amplitude = amplitude_for_volume(default_volume));

  // From tick on, sound hz (0: silence). Ticks must not go backwards.
  void tone_at(std::uint64_t tick, std::uint32_t hz);
  // Renders up to tick and stops there.
  void end_at(std::uint64_t tick);
  std::uint64_t frames() const { return frames_; }
  std::uint32_t rate() const { return rate_; }

 private:
  void render_to(std::uint64_t frame);

  Sink sink_;
  std::uint32_t rate_;
  SquareSynth synth_;
  std::uint64_t frames_ = 0;
  std::vector<float> scratch_;
  std::vector<std::int16_t> block_;
};

// A 16-bit mono PCM WAV file is this 44-byte header, then its frames. Its sizes are 32-bit
// fields, so it holds at most max_wav_frames (about 12 hours 25 minutes at 48 kHz).
constexpr std::size_t wav_header_bytes = 44;
constexpr std::uint64_t max_wav_frames = (0xFFFFFFFFULL - (wav_header_bytes - 8)) / 2;
std::string wav_header(std::uint32_t rate, std::uint64_t frames);
// Both sizes the largest there is, as audio tools write into a pipe: readers take the
// frames up to the end of the stream.
std::string streamed_wav_header(std::uint32_t rate);

}  // namespace kalvorinth::audio
