// SPDX-License-Identifier: MIT
#pragma once
// Music strings: notes, pauses and settings turned into queued tones and silences, and
// the tick that plays them out through a tone generator. The game's thread produces;
// the tick may run on another thread (an audio callback), so an entry is added and
// taken whole under a lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace kalvorinth {

// Ticks of the note queue: 2048 periods of a 1193180 Hz clock.
constexpr std::uint32_t tick_clock_hz = 1193180;
constexpr std::uint32_t tick_divisor = 2048;

// The ticks in a span of time from start-up, the fractions carried.
constexpr std::uint64_t ticks_in_hundredths(std::uint64_t hundredths) {
  return hundredths * tick_clock_hz / (std::uint64_t{tick_divisor} * 100);
}
constexpr std::uint64_t ticks_in_microseconds(std::uint64_t microseconds) {
  return microseconds * tick_clock_hz / (std::uint64_t{tick_divisor} * 1'000'000);
}

enum class Articulation : std::uint8_t { Normal, Legato, Staccato };

struct MusicState {
  int tempo = 120;
  int octave = 4;
  int default_length = 4;
  Articulation articulation = Articulation::Normal;
  bool background = false;
};

enum class EntryKind : std::uint8_t { Note, Gap };

struct QueueEntry {
  EntryKind kind = EntryKind::Note;
  std::uint16_t ticks = 0;
  std::uint32_t frequency = 0;  // 0: silent (a rest, a pause or a gap)
  friend constexpr bool operator==(const QueueEntry&, const QueueEntry&) = default;
};

// What the tick drives. Called from whichever thread runs the tick.
class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // The tick took this entry: sound its frequency for its ticks, or be silent for 0.
  virtual void start_entry(const QueueEntry& entry) = 0;
  // The queue ran dry, or the program ended: be silent.
  virtual void silence() = 0;
};

// Called by the waits of play_music_string (full queue, foreground mode), so that a
// back-end can let time pass without spinning a core.
using IdleHook = std::function<void()>;

class MusicPlayer {
 public:
  static constexpr std::size_t queue_capacity = 38;

  // Interprets the music string and queues its entries; raises "Illegal function call"
  // for a bad string, keeping what was queued before the fault.
  void play_music_string(std::string_view music, const IdleHook& idle);

  // One tick of playback.
  void tick(ToneGenerator& tone);
  // n ticks of playback; returns at once when nothing plays.
  void run_ticks(std::uint64_t n, ToneGenerator& tone);
  // Ends playback at once: the queue is emptied and the generator silenced.
  void stop(ToneGenerator& tone);

  bool playing() const;
  std::size_t waiting() const;
  MusicState state() const;

 private:
  void queue_entry(const QueueEntry& entry, const IdleHook& idle);
  void start_playback();
  void start_playback_locked();
  // The foreground wait: until at most one entry waits and the one playing has at most
  // one tick left.
  void wait_until_nearly_done(const IdleHook& idle);
  void tick_locked(ToneGenerator& tone);

  // mutex_ guards the queue, the current count and playing_. state_ belongs to the
  // game's thread alone: the tick never reads it.
  mutable std::mutex mutex_;
  MusicState state_;
  std::array<QueueEntry, queue_capacity> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint32_t current_ticks_ = 0;
  bool playing_ = false;
};

// Runs the ticks that have fallen due on a clock of the back-end's, one at a time, so a
// tone generator can read done() as each entry starts. While nothing plays the count
// simply moves on.
class TickCounter {
 public:
  void run_until(std::uint64_t due, MusicPlayer& music, ToneGenerator& tone);
  std::uint64_t done() const { return done_; }

 private:
  std::uint64_t done_ = 0;
};

}  // namespace kalvorinth
