// SPDX-License-Identifier: MIT
#include "services/music/music.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/error.h"

namespace kalvorinth {
namespace {

constexpr EntryKind note = EntryKind::Note;
constexpr EntryKind gap = EntryKind::Gap;

// What the tone generator was told, and at which tick; no entry means silence.
struct ToneEvent {
  std::uint64_t tick = 0;
  std::optional<QueueEntry> entry;
};

class RecordingTone : public ToneGenerator {
 public:
  void start_entry(const QueueEntry& entry) override { events.push_back({*now, entry}); }
  void silence() override { events.push_back({*now, std::nullopt}); }

  std::vector<QueueEntry> entries() const {
    std::vector<QueueEntry> out;
    for (const auto& event : events)
      if (event.entry) out.push_back(*event.entry);
    return out;
  }

  const std::uint64_t* now = nullptr;
  std::vector<ToneEvent> events;
};

// A player whose idle hook lets one tick pass, as a back-end's would.
class MusicTest : public ::testing::Test {
 protected:
  MusicTest() { tone.now = &ticks; }

  void step() {
    ++ticks;
    player.tick(tone);
  }
  void play(std::string_view music) { player.play_music_string(music, idle); }
  // Ticks until the queue runs dry; returns the tick at which the generator fell silent.
  std::uint64_t play_out() {
    while (player.playing()) step();
    return ticks;
  }
  std::vector<QueueEntry> entries_of(std::string_view music) {
    play(music);
    play_out();
    return tone.entries();
  }

  MusicPlayer player;
  RecordingTone tone;
  std::uint64_t ticks = 0;
  int idle_calls = 0;
  IdleHook idle = [this] {
    ++idle_calls;
    step();
  };
};

// One row of the worked examples: a note's frequency, sounding ticks and gap ticks.
struct TuneItem {
  std::uint32_t hz;
  std::uint16_t sounding;
  std::uint16_t gap;  // 0: a pause, no gap entry
};

std::vector<QueueEntry> expand(const std::vector<TuneItem>& items) {
  std::vector<QueueEntry> out;
  for (const auto& item : items) {
    out.push_back({note, item.sounding, item.hz});
    if (item.gap > 0) out.push_back({gap, item.gap, 0});
  }
  return out;
}

const std::string wrong_tune = "MBT250O2L2CP55L5CCL2CL4D#L4DDCCO1BO2L2C";
const std::string correct_tune = "MBT250L8O3CO2AL4FAO3CL2FL8AGL4FO2ABO3L4C";

const std::vector<QueueEntry> wrong_entries = expand({
    {262, 252, 36}, {0, 9, 0}, {262, 99, 13}, {262, 99, 13}, {262, 252, 36}, {311, 126, 18},
    {294, 126, 18}, {294, 126, 18}, {262, 126, 18}, {262, 126, 18}, {247, 126, 18},
    {262, 252, 36},
});
const std::vector<QueueEntry> correct_entries = expand({
    {523, 63, 9}, {440, 63, 9}, {349, 126, 18}, {440, 126, 18}, {523, 126, 18}, {699, 252, 36},
    {880, 63, 9}, {784, 63, 9}, {699, 126, 18}, {440, 126, 18}, {494, 126, 18}, {523, 126, 18},
});

// The entries a fresh player sends to the generator for a string that fits the queue.
std::vector<QueueEntry> played_entries(const std::string& music) {
  MusicPlayer player;
  RecordingTone recorder;
  std::uint64_t now = 0;
  recorder.now = &now;
  player.play_music_string(music, {});
  while (player.playing()) player.tick(recorder);
  return recorder.entries();
}

std::uint64_t total_ticks(const std::vector<QueueEntry>& entries) {
  std::uint64_t total = 0;
  for (const auto& entry : entries) total += entry.ticks;
  return total;
}

TEST(Music, GameTunesPlayEntryByEntryForExactlyTheirTicks) {
  struct Case {
    const std::string& music;
    const std::vector<QueueEntry>& expected;
    std::size_t count;
    std::uint64_t total;
  };
  for (const Case& c : {Case{wrong_tune, wrong_entries, 23, 1961},
                        Case{correct_tune, correct_entries, 24, 1584}}) {
    SCOPED_TRACE(c.music);
    MusicPlayer fresh;
    RecordingTone recorder;
    std::uint64_t now = 0;
    recorder.now = &now;
    int idle_calls_here = 0;
    fresh.play_music_string(c.music, [&] { ++idle_calls_here; });
    EXPECT_EQ(idle_calls_here, 0);  // background: returns at once
    EXPECT_TRUE(fresh.playing());
    EXPECT_EQ(fresh.waiting(), c.count);
    ASSERT_EQ(c.expected.size(), c.count);
    ASSERT_EQ(total_ticks(c.expected), c.total);

    while (fresh.playing()) {
      ++now;
      fresh.tick(recorder);
    }
    ASSERT_EQ(recorder.events.size(), c.count + 1);
    std::uint64_t start = 1;
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(recorder.events[i].entry, c.expected[i]) << "entry " << i;
      EXPECT_EQ(recorder.events[i].tick, start) << "entry " << i;
      start += c.expected[i].ticks;
    }
    EXPECT_FALSE(recorder.events.back().entry);
    EXPECT_EQ(recorder.events.back().tick, c.total + 1);
    EXPECT_EQ(fresh.state().tempo, 250);
    EXPECT_TRUE(fresh.state().background);
  }
}

TEST_F(MusicTest, TuneQueuedBehindAnotherWaitsForRoomAndFollowsSeamlessly) {
  play(wrong_tune);
  EXPECT_EQ(idle_calls, 0);
  play(correct_tune);  // 23 + 24 entries: more than the queue holds
  EXPECT_GT(idle_calls, 0);
  EXPECT_EQ(player.waiting(), MusicPlayer::queue_capacity);  // returned once the last fitted

  const std::uint64_t silent_at = play_out();
  std::vector<QueueEntry> expected = wrong_entries;
  expected.insert(expected.end(), correct_entries.begin(), correct_entries.end());
  EXPECT_EQ(tone.entries(), expected);
  EXPECT_EQ(silent_at, 1961 + 1584 + 1);
  EXPECT_EQ(tone.events[wrong_entries.size()].tick, 1962u);  // the second tune starts at once
}

TEST_F(MusicTest, FullQueueWaitsAlsoWithinOneString) {
  // A pause and 19 notes of two entries each: the last gap, the 39th entry, waits for
  // room while its note is already queued.
  std::string music = "MBT120L64P64";
  std::vector<QueueEntry> expected = {{note, 18, 0}};
  for (int i = 0; i < 19; ++i) {
    music += "C";
    expected.push_back({note, 15, 1047});
    expected.push_back({gap, 1, 0});
  }
  play(music);
  EXPECT_EQ(idle_calls, 1);  // one tick takes the pause and makes room
  play_out();
  EXPECT_EQ(tone.entries(), expected);
}

TEST_F(MusicTest, SettingsOnlyQueueNothingAndStartNothing) {
  play("MBT250L8");
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.waiting(), 0u);
  const MusicState state = player.state();
  EXPECT_EQ(state.tempo, 250);
  EXPECT_EQ(state.default_length, 8);
  EXPECT_TRUE(state.background);
  player.run_ticks(UINT64_MAX, tone);  // returns at once when nothing plays
  EXPECT_TRUE(tone.events.empty());
}

TEST(Music, DefaultsAndOctaveSteps) {
  const MusicState defaults = MusicPlayer().state();
  EXPECT_EQ(defaults.tempo, 120);
  EXPECT_EQ(defaults.octave, 4);
  EXPECT_EQ(defaults.default_length, 4);
  EXPECT_EQ(defaults.articulation, Articulation::Normal);
  EXPECT_FALSE(defaults.background);

  const std::pair<const char*, int> cases[] = {
      {"O6>", 6}, {"O0<", 0}, {"O3>", 4}, {"O3<", 2}, {"O6<<<<<<<", 0}, {"N84", 2},
  };
  for (const auto& [music, octave] : cases) {
    MusicPlayer fresh;
    fresh.play_music_string(std::string("MBO2") + music, {});
    EXPECT_EQ(fresh.state().octave, octave) << music;
  }
}

TEST(Music, NoteFrequencies) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"O2A", 440}, {"O2C", 262}, {"O4C", 1047}, {"O0C", 65}, {"O6B", 7902}, {"O6C", 4186},
      {"O4C#", 1109}, {"O4C+", 1109}, {"O3A-", 831}, {"O3G#", 831}, {"O2D#", 311}, {"O1B", 247},
      {"N1", 65}, {"N34", 440}, {"N84", 7902}, {"O6>C", 4186}, {"o2 a", 440},
  };
  for (const auto& [music, hz] : cases) {
    const auto entries = played_entries(std::string("MB") + music);
    ASSERT_FALSE(entries.empty()) << music;
    EXPECT_EQ(entries[0].frequency, hz) << music;
  }
}

TEST(Music, LengthsDotsAndArticulation) {
  // Tempo 120: a quarter note is 200 units, 300 ticks.
  const std::pair<const char*, std::vector<QueueEntry>> cases[] = {
      {"MLC4", {{note, 300, 1047}}},
      {"MLC4.", {{note, 450, 1047}}},        // 300 units
      {"MLC4..", {{note, 525, 1047}}},       // 350 units
      {"MLC4;.", {{note, 450, 1047}}},
      {"MLL8C", {{note, 150, 1047}}},
      {"MLL8C0", {{note, 150, 1047}}},       // length 0: the default length
      {"MLL8C;", {{note, 150, 1047}}},
      {"ML c 4 ;", {{note, 300, 1047}}},
      {"MLC3", {{note, 399, 1047}}},         // 266 units
      {"C4", {{note, 262, 1047}, {gap, 37, 0}}},   // 175 + 25 units
      {"MNC4", {{note, 262, 1047}, {gap, 37, 0}}},
      {"MSC4", {{note, 225, 1047}, {gap, 75, 0}}}, // 150 + 50 units
      {"MSC4.", {{note, 337, 1047}, {gap, 112, 0}}},
      {"P4", {{note, 300, 0}}},              // pauses are never split
      {"P4.", {{note, 450, 0}}},
      {"MSP4", {{note, 300, 0}}},
      {"N0", {{note, 300, 0}}},              // a rest
      {"L2N0", {{note, 600, 0}}},
      {"MLN25", {{note, 300, 262}}},
      {"T32P1", {{note, 4500, 0}}},          // the longest undotted item
      {"T255L64C", {{note, 6, 1047}}},       // 5 units: 4 sounding, no gap
      {"P0", {}},
      {"P0.", {}},
  };
  for (const auto& [music, expected] : cases) {
    EXPECT_EQ(played_entries(std::string("MB") + music), expected) << music;
  }
}

TEST_F(MusicTest, ForegroundWaitsUntilTheLastEntryIsNearlyDone) {
  play("MFT250O2L2CC");  // note 252, gap 36, note 252, gap 36
  EXPECT_EQ(ticks, 252u + 36 + 252);  // the second note has one tick left
  EXPECT_EQ(player.waiting(), 1u);
  EXPECT_TRUE(player.playing());
  EXPECT_EQ(play_out(), 252u + 36 + 252 + 36 + 1);

  // Foreground with nothing to play returns at once.
  const int calls = idle_calls;
  play("MF");
  EXPECT_EQ(idle_calls, calls);
}

TEST_F(MusicTest, RunTicksMatchesSingleTicks) {
  MusicPlayer bulk;
  RecordingTone bulk_tone;
  bulk_tone.now = &ticks;
  play(wrong_tune);
  bulk.play_music_string(wrong_tune, {});
  for (const std::uint64_t n : {1u, 251u, 1u, 300u, 37u}) {
    for (std::uint64_t i = 0; i < n; ++i) step();
    bulk.run_ticks(n, bulk_tone);
    EXPECT_EQ(bulk.waiting(), player.waiting());
    EXPECT_EQ(bulk_tone.entries(), tone.entries());
  }
  bulk.run_ticks(UINT64_MAX, bulk_tone);
  EXPECT_FALSE(bulk.playing());
  EXPECT_EQ(bulk_tone.entries(), wrong_entries);
  EXPECT_FALSE(bulk_tone.events.back().entry);
}

TEST_F(MusicTest, StopEmptiesTheQueueAndSilences) {
  play(wrong_tune);
  player.run_ticks(500, tone);
  player.stop(tone);
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.waiting(), 0u);
  EXPECT_FALSE(tone.events.back().entry);
  const std::size_t events = tone.events.size();
  player.run_ticks(1000, tone);
  EXPECT_EQ(tone.events.size(), events);

  // A new tune after the stop starts from its own first entry.
  tone.events.clear();
  EXPECT_EQ(entries_of("MBT120L4MLO2A"), (std::vector<QueueEntry>{{note, 300, 440}}));
}

TEST(Music, BadStringsRaiseIllegalFunctionCall) {
  const char* cases[] = {
      "X", "?", "H", ";", "C4.;", "T120;;", "M", "MX", "M;", "O", "P", "L", "N", "T", "OC",
      "T31", "T256", "L0", "L65", "O7", "O-1", "P65", "N85", "N-1", "C65", "C99999999999",
      "B#", "B+", "C-", "E#", "F-", "C#-", "C4-", "P4;;", "N;",
  };
  for (const char* music : cases) {
    MusicPlayer fresh;
    try {
      fresh.play_music_string(std::string("MB") + music, {});
      ADD_FAILURE() << music << " was accepted";
    } catch (const ServiceError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::IllegalFunctionCall) << music;
    }
  }
}

TEST_F(MusicTest, EntriesBeforeAnErrorStayQueuedAndPlay) {
  EXPECT_THROW(play("MBT250O2L2CP55X C"), ServiceError);
  EXPECT_EQ(player.waiting(), 3u);
  EXPECT_TRUE(player.playing());
  play_out();
  EXPECT_EQ(tone.entries(), std::vector<QueueEntry>(wrong_entries.begin(), wrong_entries.begin() + 3));
}

TEST(MusicThreads, TickOnAnotherThreadWhileTheCallWaitsForRoom) {
  MusicPlayer player;
  RecordingTone tone;
  std::uint64_t unused = 0;
  tone.now = &unused;
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done || player.playing()) player.tick(tone);
  });
  player.play_music_string(wrong_tune, [] { std::this_thread::yield(); });
  player.play_music_string(correct_tune, [] { std::this_thread::yield(); });
  done = true;
  ticker.join();
  std::vector<QueueEntry> expected = wrong_entries;
  expected.insert(expected.end(), correct_entries.begin(), correct_entries.end());
  EXPECT_EQ(tone.entries(), expected);
}

}  // namespace
}  // namespace kalvorinth
