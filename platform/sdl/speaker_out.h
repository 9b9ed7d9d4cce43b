// SPDX-License-Identifier: MIT
#pragma once
// The window's speaker: an SDL audio device whose callback is the music tick, through
// the shared synthesiser. Without a device (muted, or none can be opened) the kit runs the
// tick from the clock instead, silently, so that tunes still take their time; with the
// test clock the kit runs it on that clock and the device only sounds what it is given.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/audio/synth.h"
#include "services/music/music.h"

namespace kalvorinth::sdl {

enum class SpeakerOpening : std::uint8_t {
  AtOnce,
  // At open(): a window shows its first frame before the sound system is asked, which
  // takes a while where no device opens.
  OnRequest,
};

struct SpeakerSettings {
  bool mute = false;
  int volume = audio::default_volume;
  int buffer_frames = 512;  // at most 1024, so that a tune starts within about 20 ms
  SpeakerOpening opening = SpeakerOpening::AtOnce;
};

class SpeakerOut {
 public:
  SpeakerOut(MusicPlayer& music, const SpeakerSettings& settings);
  ~SpeakerOut();
  SpeakerOut(const SpeakerOut&) = delete;
  SpeakerOut& operator=(const SpeakerOut&) = delete;

  // Opens the device, the first time only; muted, or where none opens, nothing sounds.
  void open();
  // The tone generator that the tick drives and the game's end silences: the device's
  // speaker once it is open, silence before and without one.
  ToneGenerator& tone() { return tone_; }
  // The tick runs on the test clock from now on; the device only sounds what it is given.
  void follow_ticks() {
    if (speaker_) speaker_->follow_ticks();
  }
  // Stops the sound at once and closes the device.
  void close();
  // While nothing plays, holds the device still, so that its thread sleeps instead of
  // making silence at every buffer; release() lets it go on, and the speaker passes over
  // the silence it did not make, so that the tick keeps the time. Nothing may start a
  // tune in between, and close() must not come before release().
  void hold();
  void release();

  bool has_device() const { return device_ != 0; }
  // The ticks the device has run; may be read from any thread.
  std::uint64_t ticks_run() const { return speaker_ ? speaker_->ticks_run() : 0; }
  int rate() const { return rate_; }
  int buffer_frames() const { return buffer_frames_; }
  const audio::Speaker* speaker() const { return speaker_.get(); }

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  class Tone final : public ToneGenerator {
   public:
    explicit Tone(const SpeakerOut& out) : out_(out) {}
    void start_entry(const QueueEntry& entry) override {
      if (out_.speaker_) out_.speaker_->start_entry(entry);
    }
    void silence() override {
      if (out_.speaker_) out_.speaker_->silence();
    }

   private:
    const SpeakerOut& out_;
  };

  MusicPlayer& music_;
  SpeakerSettings settings_;
  bool asked_ = false;
  std::unique_ptr<audio::Speaker> speaker_;
  Tone tone_{*this};
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  int buffer_frames_ = 0;
  bool held_ = false;
  std::chrono::steady_clock::time_point held_since_;
};

}  // namespace kalvorinth::sdl
