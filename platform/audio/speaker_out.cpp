// SPDX-License-Identifier: MIT
#include "platform/audio/speaker_out.h"

#include <string>
#include <utility>

#include "platform/audio/sdl_library.h"
#include "platform/audio/system.h"

namespace kalvorinth::sdl {

SpeakerOut::SpeakerOut(MusicPlayer& music, const SpeakerSettings& settings) : music_(music), settings_(settings) {
  if (settings.opening == SpeakerOpening::AtOnce) {
    sought_ = true;
    find();
  }
}

SpeakerOut::~SpeakerOut() {
  // Only close() leaves a search going on (and the speaker that did outlives the program).
  if (!left_behind_ && seeker_.joinable()) seeker_.join();
  close();
}

void SpeakerOut::seek() {
  if (sought_ || settings_.mute) return;
  sought_ = true;
  seeker_ = std::thread([this] { find(); });
}

void SpeakerOut::find() {
  if (settings_.mute) {
    found_.store(true, std::memory_order_release);
    return;
  }
  std::string error;
  if (!sdl_ready(error)) {
    missing_ = error;
    found_.store(true, std::memory_order_release);
    return;
  }
  // The sound libraries that SDL loads write their own complaints to standard error where
  // no device opens; the game's one line says it for them.
  // SDL started for the sound alone (the terminal) leaves the program's signals to it; it
  // would take SIGINT and SIGTERM for quit events that nothing reads.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  without_stderr([&] {
    audio_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audio_started_) return;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(audio::wav_rate);
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(settings_.buffer_frames);
    want.callback = &SpeakerOut::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device's own rate is taken as it is: the tick is counted in its frames. It stays
    // paused until it starts.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    rate_ = have.freq;
    buffer_frames_ = have.samples;
  });
  if (device_ == 0) {
    missing_ = SDL_GetError();
    if (missing_.empty()) missing_ = "no sound device opens";
    // Shutting SDL's audio down waits for its hot-plug thread, here and not in the game.
    if (audio_started_) quit_audio();
    audio_started_ = false;
  } else {
    speaker_ = std::make_unique<audio::Speaker>(music_, static_cast<std::uint32_t>(rate_),
                                                audio::amplitude_for_volume(settings_.volume));
  }
  found_.store(true, std::memory_order_release);
}

bool SpeakerOut::start_if_found(std::function<std::uint64_t()> tick, DeviceTicks ticks) {
  if (playing_ || !sought_ || !found()) return false;
  if (seeker_.joinable()) seeker_.join();
  if (device_ == 0) return false;
  if (ticks == DeviceTicks::Follows) {
    following_ = std::make_unique<audio::FollowingSpeaker>(static_cast<std::uint32_t>(rate_),
                                                           audio::amplitude_for_volume(settings_.volume),
                                                           static_cast<std::uint32_t>(buffer_frames_));
    tick_ = std::move(tick);
  } else {
    speaker_->start_at_tick(tick());
  }
  playing_ = true;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

std::string SpeakerOut::missing() const {
  if (settings_.mute || !sought_ || !found()) return {};
  return device_ == 0 ? missing_ : std::string();
}

void SpeakerOut::sound(const QueueEntry* entry) {
  if (!found() || !speaker_) return;
  if (following_) {
    following_->follow(tick_(), entry ? entry->frequency : 0);
  } else if (entry) {
    // Before the device starts, too: its own tick then takes over from this entry.
    speaker_->start_entry(*entry);
  } else {
    speaker_->silence();
  }
}

void SpeakerOut::callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SpeakerOut*>(self);
  auto* samples = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / sizeof(float);
  if (out->following_) {
    out->following_->render(samples, frames);
  } else {
    out->speaker_->render(samples, frames);
  }
}

bool SpeakerOut::quiet() const {
  if (following_) return following_->quiet();
  return !speaker_ || speaker_->quiet();
}

std::uint64_t SpeakerOut::frames_rendered() const {
  if (!found()) return 0;
  if (following_) return following_->frames_rendered();
  return speaker_ ? speaker_->frames_rendered() : 0;
}

void SpeakerOut::hold() {
  if (!playing_ || held_) return;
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
  if (frames > buffer_frames_) {
    const auto passed = static_cast<std::uint64_t>(frames - buffer_frames_);
    if (following_) {
      following_->skip(passed);
    } else {
      speaker_->skip(passed);
    }
  }
  held_ = false;
  SDL_UnlockAudioDevice(device_);
}

void SpeakerOut::close() {
  if (left_behind_) return;
  if (seeker_.joinable() && !found() && settings_.search_at_close == SearchAtClose::LeftBehind) {
    seeker_.detach();
    left_behind_ = true;
    return;
  }
  if (seeker_.joinable()) seeker_.join();
  release();
  playing_ = false;
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  following_.reset();
  tick_ = nullptr;
  if (!audio_started_) return;
  audio_started_ = false;
  quit_audio();
}

void SpeakerOut::quit_audio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Where SDL was started for the sound alone (the terminal), it is stopped whole.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace kalvorinth::sdl
