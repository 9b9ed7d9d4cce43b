// SPDX-License-Identifier: MIT
// How the game loop uses a sound device (sound_device.h).
#include "platform/kit/sound_device.h"

#include "platform/kit/game_loop.h"
#include "platform/kit/keys_and_time.h"
#include "platform/kit/surface.h"

namespace kalvorinth {

void SoundDevice::frame_shown(KeysAndTime& kit, Surface& surface) {
  if (settled_) return;
  if (!sought_) {
    sought_ = true;
    seek();
  }
  // With the test clock (a watched script runs on it too) the tick runs on it, as in a
  // headless replay, whether or not a device plays.
  const DeviceTicks ticks = kit.testing() ? DeviceTicks::Follows : DeviceTicks::Runs;
  // On the real clock the device takes the tick over from the clock, where it is now.
  kit.run_real_ticks();
  if (start_if_found([&kit] { return kit.ticks_done(); }, ticks)) {
    playing_ = settled_ = true;
    if (ticks == DeviceTicks::Runs) {
      kit.set_real_ticks(RealTicks::ByDevice);
      kit.set_device_ticks([this] { return ticks_run(); });
    }
  } else if (std::string why = missing(); !why.empty()) {
    settled_ = true;
    surface.sound_missing(why);
  }
}

bool SoundDevice::hold_for(int ms, const KeysAndTime& kit) {
  const bool hold_it = playing_ && ms == WaitPlan::until_input && !kit.music_playing() && quiet();
  if (hold_it) hold();
  return hold_it;
}

void SoundDevice::game_over() {
  close();
  playing_ = false;
}

}  // namespace kalvorinth
