// SPDX-License-Identifier: MIT
#include "platform/sdl/speaker_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <optional>

namespace kalvorinth::sdl {
namespace {

// The sound libraries that SDL loads write their own complaints to standard error when
// no device can be opened; while the device is sought they write to /dev/null instead,
// so that a machine without sound gets the one line below.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

SpeakerOut::SpeakerOut(MusicPlayer& music, const SpeakerSettings& settings) : music_(music) {
  if (settings.mute) return;
  std::optional<QuietStderr> quiet(std::in_place);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    quiet.reset();
    std::cerr << "kalvorinth: no sound (" << SDL_GetError() << "); playing on silently\n";
    return;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(audio::wav_rate);
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(settings.buffer_frames);
  want.callback = &SpeakerOut::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The device's own rate is taken as it is: the tick is counted in its frames.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  quiet.reset();
  if (device_ == 0) {
    std::cerr << "kalvorinth: no sound (" << SDL_GetError() << "); playing on silently\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  rate_ = have.freq;
  buffer_frames_ = have.samples;
  speaker_ = std::make_unique<audio::Speaker>(music_, static_cast<std::uint32_t>(rate_),
                                              audio::amplitude_for_volume(settings.volume));
  SDL_PauseAudioDevice(device_, 0);
}

SpeakerOut::~SpeakerOut() { close(); }

void SpeakerOut::callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SpeakerOut*>(self);
  out->speaker_->render(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

ToneGenerator& SpeakerOut::tone() {
  if (speaker_) return *speaker_;
  return silent_;
}

void SpeakerOut::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace kalvorinth::sdl
