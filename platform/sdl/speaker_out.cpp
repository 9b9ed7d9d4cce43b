// SPDX-License-Identifier: MIT
#include "platform/sdl/speaker_out.h"

#include <string>

#include "platform/kit/report.h"
#include "platform/sdl/system.h"

namespace kalvorinth::sdl {

SpeakerOut::SpeakerOut(MusicPlayer& music, const SpeakerSettings& settings) : music_(music), settings_(settings) {
  if (settings.opening == SpeakerOpening::AtOnce) open();
}

void SpeakerOut::open() {
  if (asked_ || settings_.mute) return;
  asked_ = true;
  bool started = false;
  without_stderr([&] {
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!started) return;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(audio::wav_rate);
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(settings_.buffer_frames);
    want.callback = &SpeakerOut::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device's own rate is taken as it is: the tick is counted in its frames.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    rate_ = have.freq;
    buffer_frames_ = have.samples;
  });
  if (device_ == 0) {
    report(std::string("no sound (") + SDL_GetError() + "); playing on silently");
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  speaker_ = std::make_unique<audio::Speaker>(music_, static_cast<std::uint32_t>(rate_),
                                              audio::amplitude_for_volume(settings_.volume));
  SDL_PauseAudioDevice(device_, 0);
}

SpeakerOut::~SpeakerOut() { close(); }

void SpeakerOut::callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SpeakerOut*>(self);
  out->speaker_->render(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

void SpeakerOut::hold() {
  if (device_ == 0 || held_) return;
  SDL_LockAudioDevice(device_);
  held_ = true;
  held_since_ = std::chrono::steady_clock::now();
}

void SpeakerOut::release() {
  if (!held_) return;
  const auto held_for = std::chrono::steady_clock::now() - held_since_;
  const auto frames = std::chrono::duration_cast<std::chrono::microseconds>(held_for).count() * rate_ / 1'000'000;
  // The frames the device had in hand when it was held still played; the rest of the time
  // it made no sound of ours.
  if (frames > buffer_frames_) speaker_->skip(static_cast<std::uint64_t>(frames - buffer_frames_));
  held_ = false;
  SDL_UnlockAudioDevice(device_);
}

void SpeakerOut::close() {
  release();
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace kalvorinth::sdl
