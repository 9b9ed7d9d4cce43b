// SPDX-License-Identifier: MIT
#pragma once
// The speaker of the window and of the terminal: an SDL audio device, opened with SDL's
// audio alone (no video), whose callback runs the music tick through the shared
// synthesiser. It is the game loop's sound device (platform/kit/sound_device.h): sought
// on a thread of its own once the first frame is out, started at a later wait; without a
// device (muted, or none can be opened) the kit runs the tick from the clock instead,
// silently, so that tunes still take their time; with the test clock the kit runs it on
// that clock and the device sounds each tone at its tick's frame.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/synth.h"
#include "platform/kit/sound_device.h"
#include "services/music/music.h"

namespace kalvorinth::sdl {

enum class SpeakerOpening : std::uint8_t {
  // In the constructor, on the caller's thread (for tests).
  AtOnce,
  // At seek(), on a thread of its own: the game's first frame and first wait never wait
  // for the sound system, which takes a while where no device opens.
  OnRequest,
};

// What close() does with a search that has not ended.
enum class SearchAtClose : std::uint8_t {
  // Waits for it to end.
  Awaited,
  // Leaves it to go on (a sound server that accepts and never answers keeps it some 30 s):
  // the speaker must then outlive the program, which ends without waiting for it
  // (left_behind(), end_now() of platform/kit/process.h).
  LeftBehind,
};

struct SpeakerSettings {
  bool mute = false;
  int volume = audio::default_volume;
  int buffer_frames = 512;  // at most 1024, so that a tune starts within about 20 ms
  SpeakerOpening opening = SpeakerOpening::AtOnce;
  SearchAtClose search_at_close = SearchAtClose::Awaited;
};

class SpeakerOut final : public SoundDevice {
 public:
  SpeakerOut(MusicPlayer& music, const SpeakerSettings& settings);
  ~SpeakerOut() override;
  SpeakerOut(const SpeakerOut&) = delete;
  SpeakerOut& operator=(const SpeakerOut&) = delete;

  void seek() override;
  bool start_if_found(std::function<std::uint64_t()> tick, DeviceTicks ticks) override;
  std::string missing() const override;
  std::uint64_t ticks_run() const override { return speaker_ ? speaker_->ticks_run() : 0; }
  bool quiet() const override;
  // While nothing plays, holds the device still, so that its thread sleeps instead of
  // making silence at every buffer; release() lets it go on, and the speaker passes over
  // the silence it did not make, so that the tick keeps the time. Nothing may start a
  // tune in between.
  void hold() override;
  void release() override;
  void close() override;
  // Whether close() left a search going on (SearchAtClose::LeftBehind).
  bool left_behind() const { return left_behind_; }

  // The tone generator that the kit's tick drives and the game's end silences: the
  // device's speaker once it plays, silence before and without one.
  ToneGenerator& tone() override { return tone_; }
  // Whether a device was found (at once in the constructor with SpeakerOpening::AtOnce).
  bool has_device() const { return found() && device_ != 0; }
  int rate() const { return rate_; }
  int buffer_frames() const { return buffer_frames_; }
  // The frames the device has made; may be read from any thread.
  std::uint64_t frames_rendered() const;

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  // The search itself: SDL's audio started and the device opened, paused; on any thread.
  void find();
  bool found() const { return found_.load(std::memory_order_acquire); }
  void quit_audio();

  class Tone final : public ToneGenerator {
   public:
    explicit Tone(SpeakerOut& out) : out_(out) {}
    void start_entry(const QueueEntry& entry) override { out_.sound(&entry); }
    void silence() override { out_.sound(nullptr); }

   private:
    SpeakerOut& out_;
  };
  // An entry the kit's tick started, or silence (nothing), on the game's thread.
  void sound(const QueueEntry* entry);

  MusicPlayer& music_;
  SpeakerSettings settings_;
  std::thread seeker_;
  std::atomic<bool> found_{false};  // the search has ended, with a device or without
  bool sought_ = false;
  bool playing_ = false;
  std::string missing_;
  // The device's sound: its own tick's (the real clock), or the kit's ticks' (the test clock).
  std::unique_ptr<audio::Speaker> speaker_;
  std::unique_ptr<audio::FollowingSpeaker> following_;
  Tone tone_{*this};
  std::function<std::uint64_t()> tick_;  // the kit's tick, while the device follows it
  SDL_AudioDeviceID device_ = 0;
  bool audio_started_ = false;
  int rate_ = 0;
  int buffer_frames_ = 0;
  bool held_ = false;
  std::chrono::steady_clock::time_point held_since_;
  bool left_behind_ = false;
};

}  // namespace kalvorinth::sdl
