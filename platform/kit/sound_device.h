// SPDX-License-Identifier: MIT
#pragma once
// A back-end's sound device (the speaker of the window and the terminal), a part the game
// loop (game_loop.h) is given, as it uses it:
//   - it is sought once the first frame is out, on a thread of its own, so that neither
//     the first frame nor the first wait for a key waits for the sound system (where no
//     device opens, the failed open and its clean-up take a good part of a second);
//   - at a later wait, once it is found, it starts: on the real clock its callback runs the
//     tick from where the clock had taken it; on the test clock it sounds the ticks the
//     game's thread runs, each at its own frame;
//   - while the game waits for a key with nothing to sound, it is held still;
//   - the end of the game closes it, and its tune stops at once.
// Without a device (muted, or none found) the tick runs on the clock, silently.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/music/music.h"

namespace kalvorinth {

class KeysAndTime;
class Surface;

// Who runs the tick once the device plays.
enum class DeviceTicks : std::uint8_t {
  Runs,     // its callback, at the frames it plays (the real clock)
  Follows,  // the game's thread (the test clock); the device sounds each tone at its frame
};

// When the line that no device played is said: as the game plays on (the window), or
// once it has ended (the terminal, when it is left).
enum class NoSoundSaid : std::uint8_t { WhilePlaying, AtTheEnd };

// That line, in the player's words; the sound system's own reason (`why`, as missing()
// gives it) follows only where asked for (--verbose).
inline std::string no_sound_line(std::string_view why, bool verbose, NoSoundSaid said) {
  std::string line = said == NoSoundSaid::AtTheEnd
                         ? "no sound device or sound server found; the tunes kept their time in silence"
                         : "no sound device or sound server found; the tunes keep their time in silence";
  if (verbose && !why.empty()) line.append(" (").append(why).append(")");
  return line;
}

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Starts looking for the device and returns at once; muted, it does nothing.
  virtual void seek() = 0;
  // At a wait, once seek() was called: true once, when the device was found and starts to
  // play. `tick` says how far the tick has got on the game's thread: the device's own
  // ticks go on from there (Runs), or each tone it is given sounds at that tick's frame
  // (Follows).
  virtual bool start_if_found(std::function<std::uint64_t()> tick, DeviceTicks ticks) = 0;
  // Why no device plays, once the search has found none; empty while it goes on, and when
  // muted.
  virtual std::string missing() const = 0;
  // The ticks its callback has run; may be read from any thread.
  virtual std::uint64_t ticks_run() const = 0;
  // Whether it has nothing left to sound.
  virtual bool quiet() const = 0;
  // Holds the device still while the game waits with nothing to sound, and lets it go on
  // (passing over the time it was held, so that the tick keeps the time).
  virtual void hold() = 0;
  virtual void release() = 0;
  // Stops the sound at once and closes the device.
  virtual void close() = 0;
  // What sounds the entries the kit's tick starts on the game's thread (on the test clock;
  // on the real clock the device's callback runs the tick itself).
  virtual ToneGenerator& tone() = 0;

  // The game loop's use of its device, at the loop's steps (sound_device.cpp): virtual, so
  // that a build without a device (the page) carries none of it.
  // After every frame shown: sought the first time, started once found; where none plays,
  // the surface says so once (Surface::sound_missing()).
  virtual void frame_shown(KeysAndTime& kit, Surface& surface);
  // Before a sleep of ms: held still where nothing is left to sound and only input ends
  // the wait. True when it was held: release() it after the sleep.
  virtual bool hold_for(int ms, const KeysAndTime& kit);
  // The end of the game: its tune stops at once and it closes.
  virtual void game_over();
  // Whether it plays: a wait for a key looks now and then for the end of its tune.
  bool playing() const { return playing_; }

 private:
  bool sought_ = false;
  bool playing_ = false;
  bool settled_ = false;  // playing, or known to be missing
};

}  // namespace kalvorinth
