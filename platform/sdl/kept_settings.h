// SPDX-License-Identifier: MIT
#pragma once
// The window's settings kept between games (platform/kit/saved_settings.h): a run starts in
// full screen or not, at the place and size, with the volume and the mute of the last, and
// keeps what the player changed in it (full screen toggled, the window moved or resized)
// for the next. A flag on the command line wins for its run and is not kept. Under a test
// clock (KALVORINTH_FIXED_CLOCK) nothing is read or kept, so a test plays as the flags say.

#include <optional>
#include <string>

#include "platform/kit/saved_settings.h"
#include "platform/options.h"
#include "platform/sdl/display.h"
#include "platform/audio/speaker_out.h"

namespace kalvorinth::sdl {

class KeptSettings {
 public:
  // Reads the kept settings; a damaged file is said in one line and gives the defaults.
  explicit KeptSettings(const Options& options);

  DisplaySettings display() const { return display_; }
  SpeakerSettings speaker(SpeakerOpening opening) const;
  // The window as it opened, and as it is when it closes: what changed is written.
  void opened(const WindowDisplay& display);
  void closing(const WindowDisplay& display);

 private:
  std::string path_;  // empty: nothing is kept
  SavedSettings kept_;
  DisplaySettings display_;
  bool mute_ = false;
  int volume_ = 0;
  bool started_fullscreen_ = false;
  std::optional<WindowPlace> started_place_;
};

}  // namespace kalvorinth::sdl
