// SPDX-License-Identifier: MIT
#include "platform/sdl/kept_settings.h"

#include "platform/kit/report.h"

namespace kalvorinth::sdl {

KeptSettings::KeptSettings(const Options& options)
    : display_{options.fullscreen, options.scale,
               options.integer_scale ? ScaleMode::Integer : ScaleMode::SharpBilinear},
      mute_(options.mute),
      volume_(options.volume) {
  if (options.test_clock) return;
  std::string why;
  path_ = saved_settings_path(why);
  if (path_.empty()) return;
  std::string warning;
  kept_ = load_saved_settings(path_, warning);
  if (!warning.empty()) report(warning);
  if (!options.fullscreen) display_.fullscreen = kept_.fullscreen.value_or(false);
  if (options.scale == 0 && kept_.window) {
    const WindowPlace& place = *kept_.window;
    display_.place = Rect{place.x, place.y, place.w, place.h};
  }
  if (!options.mute) mute_ = kept_.mute.value_or(false);
  if (!options.volume_given) volume_ = kept_.volume.value_or(options.volume);
}

SpeakerSettings KeptSettings::speaker(SpeakerOpening opening) const {
  return SpeakerSettings{.mute = mute_, .volume = volume_, .opening = opening};
}

namespace {

std::optional<WindowPlace> place_of(const WindowDisplay& display) {
  const std::optional<Rect> place = display.windowed_place();
  if (!place) return std::nullopt;
  return WindowPlace{place->x, place->y, place->w, place->h};
}

}  // namespace

void KeptSettings::opened(const WindowDisplay& display) {
  started_fullscreen_ = display.fullscreen();
  started_place_ = place_of(display);
}

void KeptSettings::closing(const WindowDisplay& display) {
  if (path_.empty()) return;
  SavedSettings next = kept_;
  if (const bool fullscreen = display.fullscreen(); fullscreen != started_fullscreen_) next.fullscreen = fullscreen;
  if (const std::optional<WindowPlace> place = place_of(display); place && place != started_place_)
    next.window = place;
  if (next == kept_) return;
  // The file shows every setting, for a player who would change the volume there.
  if (!next.volume) next.volume = kept_.volume.value_or(audio::default_volume);
  if (!next.mute) next.mute = false;
  if (!next.fullscreen) next.fullscreen = false;
  if (std::string error; !store_saved_settings(path_, next, error)) report("cannot keep the settings: " + error);
}

}  // namespace kalvorinth::sdl
