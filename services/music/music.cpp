// SPDX-License-Identifier: MIT
#include "services/music/music.h"

#include <algorithm>
#include <cstdint>

#include "services/command_text.h"
#include "services/error.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

// Base frequencies in hertz of the twelve notes of octave 6, from C upwards.
constexpr std::array<std::uint32_t, 12> octave6_hz = {4186, 4435, 4699, 4978, 5274, 5588,
                                                      5920, 6272, 6645, 7040, 7459, 7902};
constexpr int top_octave = 6;
constexpr long max_length = 64;
constexpr long max_note_number = 84;
constexpr long min_tempo = 32;
constexpr long max_tempo = 255;
constexpr std::uint32_t units_per_whole_note_at_tempo_1 = 96000;
constexpr std::uint32_t max_units = 65535;
constexpr std::uint32_t max_ticks = 65535;
// Digits beyond this value can only make a number out of range; reading stops growing it.
constexpr long number_ceiling = 1'000'000;

[[noreturn]] void illegal() { raise(ErrorKind::IllegalFunctionCall); }

// Semitone of a note letter A to G within its octave, counted from C.
int letter_semitone(char letter) {
  constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return semitones[letter - 'A'];
}

// Frequency of a semitone in octave o: the octave-6 frequency shifted right by 6 - o
// places, rounded up when the last bit shifted out is set.
std::uint32_t frequency_of(int octave, int semitone) {
  const std::uint32_t base = octave6_hz[static_cast<std::size_t>(semitone)];
  const int shift = top_octave - octave;
  if (shift == 0) return base;
  return (base >> shift) + ((base >> (shift - 1)) & 1u);
}

std::uint16_t ticks_of(std::uint32_t units) {
  return static_cast<std::uint16_t>(std::min(units + units / 2, max_ticks));
}

// Reads the numbers, note lengths and dots of a music string.
class MusicReader : public CommandText {
 public:
  using CommandText::CommandText;

  // The number a command needs: "+" is skipped, each "-" negates, then at least one digit;
  // a ";" right after the digits is consumed. The value is checked against [low, high].
  long number(long low, long high) {
    const bool negative = take_signs();
    if (!is_digit(peek())) illegal();
    const long value = (negative ? -1 : 1) * digits();
    if (value < low || value > high) illegal();
    return value;
  }

  // The optional length after a note: digits only, or a ";" in its place. 0 when absent.
  long note_length() {
    if (is_digit(peek())) {
      const long value = digits();
      if (value > max_length) illegal();
      return value;
    }
    take_if(';');
    return 0;
  }

  int dots() {
    int count = 0;
    while (take_if('.')) ++count;
    return count;
  }

 private:
  long digits() {
    long value = 0;
    while (is_digit(peek())) {
      value = std::min(value * 10 + (take() - '0'), number_ceiling);
    }
    take_if(';');
    return value;
  }
};

// Duration in units of a note or pause of length n with its dots: each dot adds half of
// the previous increment.
std::uint32_t duration_units(int tempo, long length, int dots) {
  std::uint32_t units = units_per_whole_note_at_tempo_1 / static_cast<std::uint32_t>(tempo * length);
  std::uint32_t increment = units;
  for (int i = 0; i < dots && increment > 0; ++i) {
    increment /= 2;
    units += increment;
    if (units > max_units) illegal();
  }
  return units;
}

}  // namespace

void MusicPlayer::play_music_string(std::string_view music, const IdleHook& idle) {
  MusicReader reader(music);
  bool queued_any = false;

  // A tone of d units, split by articulation into its sounding part and its gap; a
  // rest or pause (frequency 0) is one silent entry of d units.
  const auto queue_item = [&](std::uint32_t frequency, std::uint32_t units) {
    queued_any = true;
    if (frequency == 0) {
      queue_entry({EntryKind::Note, ticks_of(units), 0}, idle);
      return;
    }
    std::uint32_t sounding = units;
    std::uint32_t gap = 0;
    switch (state_.articulation) {
      case Articulation::Normal:
        sounding = std::max<std::uint32_t>(7 * units / 8, 1);
        gap = units / 8;
        break;
      case Articulation::Staccato:
        sounding = std::max<std::uint32_t>(3 * units / 4, 1);
        gap = units / 4;
        break;
      case Articulation::Legato: break;
    }
    queue_entry({EntryKind::Note, ticks_of(sounding), frequency}, idle);
    if (gap > 0) queue_entry({EntryKind::Gap, ticks_of(gap), 0}, idle);
  };

  try {
    while (!reader.at_end()) {
      const char command = reader.take();
      switch (command) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
          int semitone = letter_semitone(command);
          if (reader.take_if('#') || reader.take_if('+')) {
            if (command == 'B' || command == 'E') illegal();
            ++semitone;
          } else if (reader.take_if('-')) {
            if (command == 'C' || command == 'F') illegal();
            --semitone;
          }
          const long length = reader.note_length();
          const int dots = reader.dots();
          const long used = length == 0 ? state_.default_length : length;
          queue_item(frequency_of(state_.octave, semitone), duration_units(state_.tempo, used, dots));
          break;
        }
        case 'P': {
          const long length = reader.number(0, max_length);
          const int dots = reader.dots();
          if (length > 0) queue_item(0, duration_units(state_.tempo, length, dots));
          break;
        }
        case 'N': {
          const long n = reader.number(0, max_note_number);
          const std::uint32_t frequency =
              n == 0 ? 0 : frequency_of(static_cast<int>((n - 1) / 12), static_cast<int>((n - 1) % 12));
          queue_item(frequency, duration_units(state_.tempo, state_.default_length, 0));
          break;
        }
        case 'L': state_.default_length = static_cast<int>(reader.number(1, max_length)); break;
        case 'O': state_.octave = static_cast<int>(reader.number(0, top_octave)); break;
        case 'T': state_.tempo = static_cast<int>(reader.number(min_tempo, max_tempo)); break;
        case '<': state_.octave = std::max(state_.octave - 1, 0); break;
        case '>': state_.octave = std::min(state_.octave + 1, top_octave); break;
        case 'M':
          switch (reader.take()) {
            case 'F': state_.background = false; break;
            case 'B': state_.background = true; break;
            case 'N': state_.articulation = Articulation::Normal; break;
            case 'L': state_.articulation = Articulation::Legato; break;
            case 'S': state_.articulation = Articulation::Staccato; break;
            default: illegal();
          }
          break;
        default: illegal();
      }
    }
  } catch (...) {
    // What was queued before the fault stays queued and plays out.
    if (queued_any) start_playback();
    throw;
  }

  if (queued_any) start_playback();
  if (!state_.background) wait_until_nearly_done(idle);
}

void MusicPlayer::queue_entry(const QueueEntry& entry, const IdleHook& idle) {
  std::unique_lock lock(mutex_);
  while (count_ == queue_capacity) {
    start_playback_locked();
    lock.unlock();
    idle();
    lock.lock();
  }
  queue_[(head_ + count_) % queue_capacity] = entry;
  ++count_;
}

void MusicPlayer::start_playback() {
  const std::lock_guard lock(mutex_);
  start_playback_locked();
}

void MusicPlayer::start_playback_locked() {
  if (playing_) return;
  playing_ = true;
  current_ticks_ = 0;
}

void MusicPlayer::wait_until_nearly_done(const IdleHook& idle) {
  std::unique_lock lock(mutex_);
  while (playing_ && (count_ > 1 || current_ticks_ > 1)) {
    lock.unlock();
    idle();
    lock.lock();
  }
}

// The tone generator is driven with the lock held: its operations only record the new
// tone, so the game's thread is never held off for long.
void MusicPlayer::tick_locked(ToneGenerator& tone) {
  if (!playing_) return;
  if (current_ticks_ > 0 && --current_ticks_ > 0) return;
  if (count_ == 0) {
    playing_ = false;
    tone.silence();
    return;
  }
  const QueueEntry entry = queue_[head_];
  head_ = (head_ + 1) % queue_capacity;
  --count_;
  current_ticks_ = entry.ticks;
  tone.start_entry(entry);
}

void MusicPlayer::tick(ToneGenerator& tone) {
  const std::lock_guard lock(mutex_);
  tick_locked(tone);
}

void MusicPlayer::run_ticks(std::uint64_t n, ToneGenerator& tone) {
  const std::lock_guard lock(mutex_);
  while (n > 0 && playing_) {
    // Ticks inside an entry only count down, so they are taken all at once.
    if (current_ticks_ > 1) {
      const std::uint64_t skipped = std::min<std::uint64_t>(n, current_ticks_ - 1);
      current_ticks_ -= static_cast<std::uint32_t>(skipped);
      n -= skipped;
      continue;
    }
    tick_locked(tone);
    --n;
  }
}

void MusicPlayer::stop(ToneGenerator& tone) {
  const std::lock_guard lock(mutex_);
  head_ = 0;
  count_ = 0;
  current_ticks_ = 0;
  playing_ = false;
  tone.silence();
}

bool MusicPlayer::playing() const {
  const std::lock_guard lock(mutex_);
  return playing_;
}

std::size_t MusicPlayer::waiting() const {
  const std::lock_guard lock(mutex_);
  return count_;
}

MusicState MusicPlayer::state() const { return state_; }

void TickCounter::run_until(std::uint64_t due, MusicPlayer& music, ToneGenerator& tone) {
  if (!music.playing()) {
    if (due > done_) done_ = due;
    return;
  }
  while (done_ < due) {
    ++done_;
    music.tick(tone);
  }
}

}  // namespace kalvorinth
