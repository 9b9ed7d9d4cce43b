// SPDX-License-Identifier: MIT
// Fuzz target: the music-string interpreter and its note queue. Any text either queues
// its entries or stops with "Illegal function call"; the queue never holds more than 38
// entries, every entry lasts from 1 to 65535 ticks at a frequency of the note table or in
// silence, and the settings stay in their ranges. Letters of either case and blanks
// between characters change nothing, and a text cut before a letter plays what its two
// halves play one after the other (the input's first '|' marks the cut).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "services/error.h"
#include "services/music/music.h"

namespace kalvorinth::fuzz {
namespace {

class RecordingTone final : public ToneGenerator {
 public:
  void start_entry(const QueueEntry& entry) override {
    require(entry.ticks >= 1, "an entry of no ticks");
    if (entry.kind == EntryKind::Gap) require(entry.frequency == 0, "a gap that sounds");
    require(entry.frequency == 0 || (entry.frequency >= 65 && entry.frequency <= 7902),
            "a frequency outside the note table");
    entries.push_back(entry);
  }
  void silence() override {}
  std::vector<QueueEntry> entries;
};

struct Run {
  MusicPlayer music;
  RecordingTone tone;
  std::optional<ErrorKind> error;
  std::uint64_t idle_calls = 0;

  // One call of play_music_string. The waits of the call play ticks; a wait that plays
  // a whole entry's worth of ticks always frees a place in the queue.
  void play(std::string_view text) {
    const IdleHook idle = [this] {
      require(music.waiting() <= MusicPlayer::queue_capacity, "the note queue holds more than 38 entries");
      require(++idle_calls < 10'000'000, "play_music_string keeps waiting");
      music.run_ticks(65536, tone);
    };
    try {
      music.play_music_string(text, idle);
    } catch (const ServiceError& e) {
      require(e.kind() == ErrorKind::IllegalFunctionCall, "a music string raised an error other than Illegal function call");
      error = e.kind();
    }
    require(music.waiting() <= MusicPlayer::queue_capacity, "the note queue holds more than 38 entries");
    const MusicState s = music.state();
    require(s.tempo >= 32 && s.tempo <= 255, "tempo out of range");
    require(s.octave >= 0 && s.octave <= 6, "octave out of range");
    require(s.default_length >= 1 && s.default_length <= 64, "default length out of range");
  }

  // Plays out what is queued.
  void finish() {
    music.run_ticks(UINT64_MAX, tone);
    require(!music.playing() && music.waiting() == 0, "the queue did not play out");
  }
};

void require_same(const Run& a, const Run& b, std::string_view what) {
  require(a.error == b.error, what);
  require(a.tone.entries == b.tone.entries, what);
  const MusicState sa = a.music.state(), sb = b.music.state();
  require(sa.tempo == sb.tempo && sa.octave == sb.octave && sa.default_length == sb.default_length &&
              sa.articulation == sb.articulation && sa.background == sb.background,
          what);
}

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth::fuzz;
  const SplitText text = split_at_bar(std::string_view(reinterpret_cast<const char*>(data), size));

  Run whole;
  whole.play(text.whole);
  whole.finish();

  Run swapped;
  swapped.play(swap_case(text.whole));
  swapped.finish();
  require_same(whole, swapped, "the case of the letters changed the music");

  Run spread;
  spread.play(spread_blanks(text.whole));
  spread.finish();
  require_same(whole, spread, "blanks between the characters changed the music");

  const std::string_view after = trim_blanks(text.after);
  if (text.split && !after.empty() && is_letter(after.front())) {
    Run halves;
    halves.play(text.before);
    if (!halves.error) {
      halves.play(text.after);
      halves.finish();
      require_same(whole, halves, "a text played differently from its two halves played one after the other");
    }
  }
  return 0;
}
