// SPDX-License-Identifier: MIT
// The kit's run of a game: how long a wait sleeps, the ways a game ends and their words,
// the outputs in their order, a person watching a script, and the last screen held.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/kit/game_loop.h"
#include "platform/kit/report.h"
#include "platform/kit/run_output.h"
#include "platform/kit/trace.h"

namespace kalvorinth {
namespace {

struct Silent final : ToneGenerator {
  void start_entry(const QueueEntry&) override {}
  void silence() override {}
};

TEST(WaitPlan, HowLongAWaitOfTheGameSleeps) {
  enum class Waits { OnTheClock, ForAKey, ForAKeyTypedAhead };
  enum class Clock { Real, Test };
  enum class Tune { Silent, Plays };
  struct Case {
    const char* what;
    Waits waits;
    Clock clock;
    Tune tune;
    TuneCare care;
    int ms;
  };
  constexpr int until_input = WaitPlan::until_input;
  const Case cases[] = {
      {"a pause", Waits::OnTheClock, Clock::Real, Tune::Silent, TuneCare::None, WaitPlan::clock_wait_ms},
      {"a pause on the test clock", Waits::OnTheClock, Clock::Test, Tune::Silent, TuneCare::None, 0},
      {"a full note queue", Waits::OnTheClock, Clock::Real, Tune::Plays, TuneCare::LookForItsEnd, WaitPlan::clock_wait_ms},
      {"a wait for a key", Waits::ForAKey, Clock::Real, Tune::Silent, TuneCare::None, until_input},
      {"a wait for a key on the test clock", Waits::ForAKey, Clock::Test, Tune::Plays, TuneCare::None, until_input},
      {"a key typed ahead", Waits::ForAKeyTypedAhead, Clock::Real, Tune::Silent, TuneCare::None,
       WaitPlan::clock_wait_ms},
      {"a key typed ahead on the test clock", Waits::ForAKeyTypedAhead, Clock::Test, Tune::Silent, TuneCare::None, 0},
      {"a tune on a device", Waits::ForAKey, Clock::Real, Tune::Plays, TuneCare::LookForItsEnd, WaitPlan::tune_end_look_ms},
      {"a device with no tune", Waits::ForAKey, Clock::Real, Tune::Silent, TuneCare::LookForItsEnd, until_input},
      {"a device's tune on the test clock", Waits::ForAKey, Clock::Test, Tune::Plays, TuneCare::LookForItsEnd, until_input},
      {"a tune on the wall clock", Waits::ForAKey, Clock::Real, Tune::Plays, TuneCare::WallClock,
       WaitPlan::clock_wait_ms},
  };
  for (const Case& c : cases) {
    MusicPlayer music;
    Silent tone;
    KeysAndTime kit(music, tone, c.clock == Clock::Test ? std::optional<long long>(0) : std::nullopt);
    if (c.tune == Tune::Plays) music.play_music_string("MBL4C", [] {});
    if (c.waits != Waits::OnTheClock) {
      EXPECT_FALSE(kit.take_key().has_value());
    }
    if (c.waits == Waits::ForAKeyTypedAhead) kit.push_key(Key{'A', 0});
    EXPECT_EQ(WaitPlan::sleep_ms(kit, c.care), c.ms) << c.what;
  }
}

TEST(GameEnd, EveryWayAGameEndsIsAWordOfTheTraceThatTheDocsExplain) {
  std::ifstream file(KALVORINTH_SOURCE_DIR "/docs/replay.md");
  const std::string docs{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t at = docs.find("- `exit`:");
  ASSERT_NE(at, std::string::npos) << "docs/replay.md explains the exit event";
  const std::string exit_event = docs.substr(at, docs.find("\n\n", at) - at);
  std::set<std::string_view> words;
  for (std::size_t i = 0; i < std::size(game_ends); ++i) {
    const GameEndRow& row = game_ends[i];
    EXPECT_EQ(static_cast<std::size_t>(row.end), i) << row.word;
    EXPECT_TRUE(words.insert(row.word).second) << row.word << " twice";
    const std::string word(row.word);
    EXPECT_NE(trace_line(GameOutcome{row.end, 0, {}}).find("\"reason\":\"" + word + "\""), std::string::npos) << word;
    EXPECT_NE(exit_event.find("`" + word + "`"), std::string::npos) << "docs/replay.md does not explain " << word;
  }
}

// The trace's lines, kept in memory.
struct TraceText final : TraceSink {
  void write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// An output that fails at the end, as a full disk would make a sound file fail.
struct FailsAtTheEnd final : RunOutput {
  void finish(GameOutcome& outcome, std::uint64_t) override { note_failure(outcome, "cannot write a.wav: full"); }
};

TEST(RunOutputs, TheTraceFinishesLastSoItsExitEventTellsTheFailuresOfTheOthers) {
  RunOutputs outputs;
  FailsAtTheEnd wav;
  TraceText trace;
  outputs.add(wav);
  outputs.add(trace);
  outputs.event(ResultsEvent{10, 70, true});
  outputs.tone(72, QueueEntry{.ticks = 63, .frequency = 523});
  GameOutcome outcome{GameEnd::Farewell, 0, {}};
  outputs.finish(outcome, 80);
  EXPECT_EQ(outcome.end, GameEnd::Error);
  EXPECT_EQ(outcome.status, 1);
  const std::vector<std::string> expected = {
      R"({"event":"results","total":10,"score":70,"retry_offered":true})",
      R"({"event":"tone","tick":72,"hz":523,"ticks":63})",
      R"({"event":"exit","status":1,"reason":"error","message":"cannot write a.wav: full"})"};
  EXPECT_EQ(trace.lines, expected);
}

// A surface with nothing to show: at its first sleep the person types the given keys.
class Typist final : public Surface {
 public:
  explicit Typist(std::vector<Key> keys) : keys_(std::move(keys)) {}
  std::string_view name() const override { return "a typist"; }
  Pace script_pace() const override { return Pace::Watched; }
  std::optional<Refusal> prepare(const Options&, const Script*) override { return std::nullopt; }
  SurfaceParts open(Screen&, MusicPlayer&, const Options&, const Opening&) override { return {}; }
  void show(LoopSide&) override {}
  void sleep(int, LoopSide& loop) override {
    for (const Key key : keys_) loop.typed(key);
    keys_.clear();
  }
  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

 private:
  std::vector<Key> keys_;
};

TEST(GameLoop, APersonWatchingAScriptOnlyStopsItWithEscOrCtrlC) {
  struct Case {
    const char* what;
    Key typed;
    GameEnd end;
  };
  const Case cases[] = {
      {"the key 2 would ask the capitals", Key{'2', 0}, GameEnd::ScriptEnded},
      {"Esc", Key{27, 0}, GameEnd::Stopped},
      {"Ctrl-C", Key{3, 0}, GameEnd::Stopped},
  };
  for (const Case& c : cases) {
    Screen screen;
    MusicPlayer music;
    Typist typist({c.typed});
    ScriptPlayer player(parse_script("at 0.01\nkey 1\n"), Pace::Watched);
    GameLoop loop(typist, music, {.script = &player});
    std::vector<int> modes;
    loop.on_event = [&](const GameEvent& event) {
      if (const auto* q = std::get_if<QuestionEvent>(&event)) modes.push_back(q->mode);
    };
    const GameOutcome outcome = loop.play(screen);
    EXPECT_EQ(outcome.end, c.end) << c.what;
    if (c.end == GameEnd::ScriptEnded) {
      EXPECT_EQ(modes, std::vector<int>{1}) << "the script's key, not the person's";
    }
  }
}

// A surface whose every sleep brings what one look at the system gives: the keys typed
// (repeats or new presses), or the end of the run.
class Held final : public Surface {
 public:
  struct Look {
    std::vector<Key> keys;
    LoopSide::Press press = LoopSide::Press::New;
    bool stop = false;
  };
  explicit Held(std::vector<Look> looks) : looks_(std::move(looks)) {}
  std::string_view name() const override { return "a held screen"; }
  Pace script_pace() const override { return Pace::Watched; }
  std::optional<Refusal> prepare(const Options&, const Script*) override { return std::nullopt; }
  SurfaceParts open(Screen&, MusicPlayer&, const Options&, const Opening&) override { return {}; }
  std::optional<GameOutcome> stopped() override {
    if (stopped_) return GameOutcome{GameEnd::Closed, 0, {}};
    return std::nullopt;
  }
  void show(LoopSide&) override { ++shown; }
  void sleep(int, LoopSide& loop) override {
    if (next_ == looks_.size()) return;
    const Look& look = looks_[next_++];
    for (const Key key : look.keys) loop.typed(key, look.press);
    stopped_ |= look.stop;
  }
  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

  int shown = 0;
  std::size_t looks_taken() const { return next_; }

 private:
  std::vector<Look> looks_;
  std::size_t next_ = 0;
  bool stopped_ = false;
};

TEST(GameLoop, TheLastScreenStaysUntilANewKeyOrTheEndOfTheRun) {
  using Press = LoopSide::Press;
  struct Case {
    const char* what;
    std::vector<Held::Look> looks;
    std::size_t looks_taken;  // when the hold ends
  };
  const Key space{' ', 0};
  const Case cases[] = {
      {"a key", {{{space}}}, 1},
      {"a held key's repeats, then a key", {{{space, space}, Press::Repeat}, {}, {{space}}}, 3},
      {"the window closed", {{}, {{}, Press::New, true}}, 2},
  };
  for (const Case& c : cases) {
    MusicPlayer music;
    Held held(c.looks);
    GameLoop loop(held, music, {});
    // A key the game left in the buffer does not end it.
    loop.kit().push_key(space);
    loop.hold_last_screen();
    EXPECT_EQ(held.looks_taken(), c.looks_taken) << c.what;
    EXPECT_EQ(held.shown, static_cast<int>(c.looks_taken)) << c.what << ": the screen is shown before every sleep";
  }
}

}  // namespace
}  // namespace kalvorinth
