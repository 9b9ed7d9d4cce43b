// SPDX-License-Identifier: MIT
// Random games: whole games through the headless back-end, played by a random player who
// types keys of every kind, at the prompt or ahead of it, answers some questions right,
// sets the clock near midnight and sleeps. Every game must end with status 0 by the
// farewell, the Esc notice or the end of the script, with the counters in their limits
// and no region asked twice. Recorded as it is played, every game replays as the same game,
// tone for tone.
//
// KALVORINTH_GAMES_SEED sets the first game's seed (game i plays seed + i) and
// KALVORINTH_GAMES_COUNT the number of games; a failing game prints the settings that
// replay it alone.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/kit/recorder.h"
#include "platform/kit/trace.h"
#include "quiz/region_table.h"
#include "tests/support/screens.h"

namespace kalvorinth {
namespace {

constexpr std::uint64_t default_seed = 20250101;
constexpr long default_count = 300;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}


enum class KeyKind { Upper, Lower, Digit, Punctuation, CodePage850, Control, Enter, Esc, Backspace, Tab, Space, Extended };

// Scan codes of keys without a character: F1 to F10, the cursor block, F11 and F12.
constexpr std::array<std::uint8_t, 25> extended_scans{59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73,
                                                      75, 77, 79, 80, 81, 82, 83, 133, 134, 15, 1, 28};

// Whether the player sets the clock while the game runs (a recording holds the clock only
// as the game reads it after a key: a clock set during a pause changes the pause).
enum class ClockJumps : std::uint8_t { Sometimes, Never };

// How one player plays; drawn afresh for each game.
struct Style {
  double right = 0;       // chance of typing the right answer
  double retry = 0;       // chance of "Y" at the retry prompt
  double esc = 0;         // chance of Esc among the keys of a wrong answer
  double ahead = 0;       // chance of typing a line ahead of the prompt
  double lower = 0;       // chance of a lower-case letter in a right answer
  double typo = 0;        // chance of a wrong letter taken back with Backspace
  double clock_jump = 0;  // chance, per event, of setting the clock (often just before midnight)
  double sleep = 0;       // chance, per event, of a pause in the typing
  bool tidy = false;      // a wrong answer never holds Enter, so every answer ends where it should
  int events = 0;         // events the player answers before walking away
};

class Player {
 public:
  explicit Player(std::uint64_t seed, ClockJumps jumps = ClockJumps::Sometimes) : rng_(seed) {
    const std::array<double, 4> rights{0, 0.3, 0.7, 1};
    const std::array<double, 3> retries{0.5, 0.9, 1};
    const std::array<double, 4> escs{0, 0, 0.003, 0.03};
    style_.right = pick(rights);
    style_.retry = pick(retries);
    style_.esc = pick(escs);
    style_.ahead = pick(std::array<double, 3>{0, 0.2, 0.5});
    style_.lower = pick(std::array<double, 2>{0, 0.5});
    style_.typo = pick(std::array<double, 2>{0, 0.1});
    style_.clock_jump = pick(std::array<double, 2>{0, 0.05});
    style_.sleep = pick(std::array<double, 2>{0, 0.05});
    style_.tidy = chance(0.5);
    if (style_.tidy) style_.ahead = 0;
    style_.events = chance(0.5) ? 400 : number(1, 60);
    if (jumps == ClockJumps::Never) style_.clock_jump = 0;
  }

  // The script before the game starts: perhaps a clock, perhaps keys typed ahead, and the
  // menu key, which is the first key the game reads.
  std::vector<ScriptLine> opening() {
    std::vector<ScriptLine> lines;
    if (chance(0.3)) lines.push_back(clock_line());
    Key menu_key = chance(0.4) ? Key{'2', 0} : chance(0.6) ? Key{'1', 0} : any_key_or_esc();
    if (chance(0.2)) {
      std::vector<Key> ahead{menu_key};
      for (int n = number(1, 5); n > 0; --n) ahead.push_back(any_key());
      lines.push_back(keys_line(ScriptLine::Kind::NowKeys, ahead));
    } else {
      lines.push_back(keys_line(ScriptLine::Kind::Keys, {menu_key}));
    }
    expected_mode_ = menu_key == Key{'2', 0} ? 2 : 1;
    return lines;
  }

  int expected_mode() const { return expected_mode_; }

  // What the player types in answer to an event of the game.
  std::vector<ScriptLine> respond(const GameEvent& event) {
    std::vector<ScriptLine> lines;
    if (style_.events-- <= 0) return lines;
    if (chance(style_.clock_jump)) lines.push_back(clock_line());
    if (chance(style_.sleep)) lines.push_back(sleep_line());
    if (const auto* q = std::get_if<QuestionEvent>(&event)) {
      const Region& region = regions()[q->region];
      type(lines, chance(style_.right) ? right_answer(q->mode == 2 ? region.capital_text : region.name_text)
                                       : wrong_answer());
    } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
      // After a wrong answer the game waits for any key; during the pause after a right
      // one, keys typed now wait for the next prompt.
      if (!a->correct && chance(0.95)) type(lines, {chance(0.5) ? Key{' ', 0} : any_key_or_esc()});
      if (a->correct && chance(style_.ahead)) lines.push_back(keys_line(ScriptLine::Kind::NowKeys, {any_key()}));
    } else if (const auto* r = std::get_if<ResultsEvent>(&event)) {
      if (r->retry_offered) type(lines, {chance(style_.retry) ? Key{static_cast<std::uint8_t>(chance(0.5) ? 'Y' : 'y'), 0} : any_key_or_esc()});
    }
    return lines;
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  template <typename T, std::size_t N>
  T pick(const std::array<T, N>& choices) {
    return choices[static_cast<std::size_t>(number(0, static_cast<int>(N) - 1))];
  }

  static ScriptLine keys_line(ScriptLine::Kind kind, std::vector<Key> keys) {
    ScriptLine line;
    line.kind = kind;
    line.keys = std::move(keys);
    return line;
  }

  ScriptLine clock_line() {
    ScriptLine line;
    line.kind = ScriptLine::Kind::Clock;
    const long long day = 24LL * 3600 * 100;
    line.hundredths = chance(0.6) ? day - number(1, 500) : number(0, static_cast<int>(day - 1));
    return line;
  }

  ScriptLine sleep_line() {
    ScriptLine line;
    line.kind = ScriptLine::Kind::Sleep;
    line.hundredths = number(1, 500);
    return line;
  }

  Key key_of(KeyKind kind) {
    auto code = [](int c) { return Key{static_cast<std::uint8_t>(c), 0}; };
    switch (kind) {
      case KeyKind::Upper: return code(number('A', 'Z'));
      case KeyKind::Lower: return code(number('a', 'z'));
      case KeyKind::Digit: return code(number('0', '9'));
      case KeyKind::Punctuation: {
        static constexpr std::string_view marks = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
        return code(static_cast<unsigned char>(marks[static_cast<std::size_t>(number(0, marks.size() - 1))]));
      }
      case KeyKind::CodePage850: return code(number(128, 255));
      case KeyKind::Control: return code(number(1, 31));
      case KeyKind::Enter: return code(13);
      case KeyKind::Esc: return code(27);
      case KeyKind::Backspace: return code(8);
      case KeyKind::Tab: return code(9);
      case KeyKind::Space: return code(' ');
      case KeyKind::Extended:
        return Key{0, chance(0.8) ? pick(extended_scans) : static_cast<std::uint8_t>(number(1, 255))};
    }
    return code(' ');
  }

  // A key of any kind but Esc, which the player presses on purpose only.
  Key any_key() {
    const auto kind = static_cast<KeyKind>(number(0, static_cast<int>(KeyKind::Extended)));
    return kind == KeyKind::Esc ? key_of(KeyKind::Space) : key_of(kind);
  }
  Key any_key_or_esc() { return chance(0.1) ? Key{27, 0} : any_key(); }

  // The expected text, perhaps in lower case, with code-page-850 letters that upper-case
  // to plain ones, and typing errors taken back.
  std::vector<Key> right_answer(const std::string& expected) {
    std::vector<Key> keys;
    for (char c : expected) {
      if (chance(style_.typo)) {
        keys.push_back(key_of(KeyKind::Upper));
        keys.push_back({8, 0});
      }
      auto code = static_cast<std::uint8_t>(c);
      if (c >= 'A' && c <= 'Z' && chance(style_.lower)) code = static_cast<std::uint8_t>(c - 'A' + 'a');
      if (chance(0.1)) {
        if (c == 'Y') code = 152;
        if (c == 'A') code = 166;
        if (c == 'O') code = 167;
      }
      keys.push_back({code, 0});
    }
    keys.push_back({13, 0});
    return keys;
  }

  std::vector<Key> wrong_answer() {
    std::vector<Key> keys;
    for (int n = number(0, chance(0.2) ? 60 : 12); n > 0; --n) {
      if (chance(style_.esc)) keys.push_back({27, 0});
      const Key key = any_key();
      keys.push_back(style_.tidy && key == Key{13, 0} ? Key{'.', 0} : key);
    }
    keys.push_back({13, 0});
    return keys;
  }

  // Keys in lines of a few, each typed at the prompt or ahead of it.
  void type(std::vector<ScriptLine>& lines, const std::vector<Key>& keys) {
    for (std::size_t at = 0; at < keys.size();) {
      const std::size_t n = std::min<std::size_t>(keys.size() - at, static_cast<std::size_t>(number(1, 6)));
      const auto kind = chance(style_.ahead) ? ScriptLine::Kind::NowKeys : ScriptLine::Kind::Keys;
      lines.push_back(keys_line(kind, std::vector<Key>(keys.begin() + static_cast<long>(at),
                                                       keys.begin() + static_cast<long>(at + n))));
      at += n;
    }
  }

  std::mt19937_64 rng_;
  Style style_;
  int expected_mode_ = 1;
};

// Watches the events of one game and keeps the first rule it sees broken.
class Referee {
 public:
  explicit Referee(int mode) : mode_(mode), limit_(mode == 2 ? 48 : 53) {}

  void see(const GameEvent& event) {
    if (const auto* q = std::get_if<QuestionEvent>(&event)) question(*q);
    if (const auto* a = std::get_if<AnswerEvent>(&event)) answer(*a);
    if (const auto* r = std::get_if<ResultsEvent>(&event)) results(*r);
  }

  void end(const GameOutcome& outcome, const std::string& trace) {
    check(outcome.status == 0, "exit status " + std::to_string(outcome.status) + " (" + outcome.message + ")");
    check(outcome.end == GameEnd::Farewell || outcome.end == GameEnd::Esc || outcome.end == GameEnd::ScriptEnded,
          "the game ended by '" + std::string(game_end_word(outcome.end)) + "'");
    if (outcome.end == GameEnd::Farewell) check(last_ == Last::Results, "a farewell that no results screen led to");
    if (outcome.end == GameEnd::Esc) check(last_ == Last::Question, "an Esc notice outside the answer line");
    if (run_over_) check(outcome.end == GameEnd::Farewell, "the run was over but the game went on");
    const std::string exit = "{\"event\":\"exit\",\"status\":0,\"reason\":\"" + std::string(game_end_word(outcome.end)) + "\"}\n";
    check(trace.size() >= exit.size() && trace.compare(trace.size() - exit.size(), exit.size(), exit) == 0,
          "the trace does not end with the exit");
  }

  const std::string& failure() const { return failure_; }
  int asked() const { return asked_; }
  int correct() const { return correct_; }
  int limit() const { return limit_; }

 private:
  enum class Last { None, Question, Answer, Results };

  void check(bool holds, const std::string& what) {
    if (!holds && failure_.empty()) failure_ = what + " (after " + std::to_string(asked_) + " questions)";
  }

  void question(const QuestionEvent& q) {
    check(last_ != Last::Question, "a question began while the last was unanswered");
    check(!run_over_, "a question after the run was over");
    check(q.mode == mode_, "quiz mode " + std::to_string(q.mode) + ", chosen " + std::to_string(mode_));
    check(q.asked == asked_ + 1, "asked count " + std::to_string(q.asked) + " after " + std::to_string(asked_));
    check(q.drawn == q.asked, "drawn count " + std::to_string(q.drawn) + " at question " + std::to_string(q.asked));
    check(q.test == in_test_ + 1 && q.test <= 10, "test count " + std::to_string(q.test));
    check(q.asked <= limit_, "more questions than the run allows");
    check(q.region >= 1 && q.region <= limit_, "region " + std::to_string(q.region) + " in mode " + std::to_string(mode_));
    check(asked_regions_.insert(q.region).second, "region " + std::to_string(q.region) + " asked twice");
    if (q.region >= 1 && q.region <= RegionTable::size)
      check(q.name == regions()[q.region].name_text, "the question names another region");
    asked_ = q.asked;
    in_test_ = q.test;
    region_ = q.region;
    last_ = Last::Question;
  }

  void answer(const AnswerEvent& a) {
    check(last_ == Last::Question, "an answer to no question");
    if (region_ >= 1 && region_ <= RegionTable::size) {
      const Region& region = regions()[region_];
      check(a.expected == (mode_ == 2 ? region.capital_text : region.name_text), "judged against the wrong text");
    }
    check(a.correct == (a.text == a.expected), "judged '" + a.text + "' against '" + a.expected + "' wrongly");
    for (char c : a.text)
      check((c >= 'A' && c <= 'Z') || c == ' ' || c == '.', "the answer holds a character it cannot show");
    ++answered_;
    correct_ += a.correct;
    last_ = Last::Answer;
  }

  void results(const ResultsEvent& r) {
    check(last_ == Last::Answer, "a results screen that no answer led to");
    check(in_test_ == 10 || asked_ == limit_, "a test ended after " + std::to_string(in_test_) + " questions");
    check(r.total == answered_, "total questions " + std::to_string(r.total) + ", answered " + std::to_string(answered_));
    const int score = asked_ == 0 ? 0 : 100 * correct_ / asked_;
    check(r.score == score, "score " + std::to_string(r.score) + "%, expected " + std::to_string(score) + "%");
    check(r.retry_offered == (asked_ < limit_), "the retry offered wrongly");
    run_over_ = !r.retry_offered;
    in_test_ = 0;
    last_ = Last::Results;
  }

  int mode_;
  int limit_;
  int asked_ = 0;
  int answered_ = 0;
  int correct_ = 0;
  int in_test_ = 0;
  int region_ = 0;
  bool run_over_ = false;
  Last last_ = Last::None;
  std::set<int> asked_regions_;
  std::string failure_;
};

struct Tally {
  long games = 0;
  long farewell = 0;
  long esc = 0;
  long script_ended = 0;
  long full_runs = 0;
  long questions = 0;
  long correct = 0;
};

// The trace's lines, kept in memory.
struct TraceText final : TraceSink {
  void write(const std::string& line) override { text += line + "\n"; }
  std::string text;
};

// Plays one game with the player of this seed; returns the first broken rule, if any.
std::string play_game(std::uint64_t seed, Tally& tally) {
  Player player(seed);
  Screen screen;
  MusicPlayer music;
  TraceText trace;
  HeadlessGame platform(screen, music, player.opening(), testing::TempDir(), &trace);
  Referee referee(player.expected_mode());
  platform.on_event = [&](const GameEvent& event) {
    referee.see(event);
    platform.add_lines(player.respond(event));
  };
  const GameOutcome outcome = run_game(screen, music, platform, platform);
  if (const GameOutcome ended = platform.finish(outcome); ended.status != outcome.status)
    return "the end of the run failed: " + ended.message;
  referee.end(outcome, trace.text);

  ++tally.games;
  tally.farewell += outcome.end == GameEnd::Farewell;
  tally.esc += outcome.end == GameEnd::Esc;
  tally.script_ended += outcome.end == GameEnd::ScriptEnded;
  tally.full_runs += referee.asked() == referee.limit();
  tally.questions += referee.asked();
  tally.correct += referee.correct();
  return referee.failure();
}

struct RecordedRun {
  std::string trace;
  std::string recording;  // without its first two lines, which say when it was made
};

// One run of a game, recorded: the player of this seed plays it, or the script replays it.
RecordedRun recorded_run(const std::optional<std::uint64_t>& seed, const std::string& script) {
  std::optional<Player> player;
  if (seed) player.emplace(*seed, ClockJumps::Never);
  Screen screen;
  MusicPlayer music;
  TraceText trace;
  Recorder recorder;
  recorder.start("a test");
  HeadlessGame platform(screen, music, player ? Script(player->opening()) : parse_script(script),
                            testing::TempDir(), &trace);
  platform.record_to(&recorder);
  if (player) platform.on_event = [&](const GameEvent& event) { platform.add_lines(player->respond(event)); };
  GameOutcome outcome = run_game(screen, music, platform, platform);
  recorder.finish(outcome, 0);
  platform.finish(outcome);
  const std::string& text = recorder.text();
  return {trace.text, text.substr(text.find('\n', text.find('\n') + 1) + 1)};
}

TEST(RandomGames, EveryGameRecordedReplaysAsTheSameGameToneForTone) {
  const std::uint64_t seed = env_number("KALVORINTH_GAMES_SEED", default_seed);
  const auto count = static_cast<long>(env_number("KALVORINTH_GAMES_COUNT", default_count)) / 3 + 1;
  for (long i = 0; i < count; ++i) {
    const std::uint64_t game_seed = seed + static_cast<std::uint64_t>(i);
    const RecordedRun live = recorded_run(game_seed, "");
    const RecordedRun replay = recorded_run(std::nullopt, live.recording);
    // The same trace line for line, every tone at the same tick; recorded again, the same keys at the same times.
    if (replay.trace != live.trace || replay.recording != live.recording) {
      ADD_FAILURE() << "game " << i << " replays differently from its recording\nreplay it alone with KALVORINTH_GAMES_SEED="
                    << game_seed << " KALVORINTH_GAMES_COUNT=1\n"
                    << (replay.trace != live.trace ? "the traces differ" : "the recordings differ");
      break;
    }
  }
}

TEST(RandomGames, EveryGameEndsCleanlyWithinTheRunLimits) {
  const std::uint64_t seed = env_number("KALVORINTH_GAMES_SEED", default_seed);
  const auto count = static_cast<long>(env_number("KALVORINTH_GAMES_COUNT", default_count));
  std::cout << "random games: KALVORINTH_GAMES_SEED=" << seed << " KALVORINTH_GAMES_COUNT=" << count << std::endl;
  Tally tally;
  for (long i = 0; i < count; ++i) {
    const std::uint64_t game_seed = seed + static_cast<std::uint64_t>(i);
    const std::string failure = play_game(game_seed, tally);
    if (!failure.empty()) {
      ADD_FAILURE() << "game " << i << ": " << failure << "\nreplay it alone with KALVORINTH_GAMES_SEED=" << game_seed
                    << " KALVORINTH_GAMES_COUNT=1";
      break;
    }
  }
  std::cout << "random games: " << tally.games << " games (" << tally.farewell << " farewell, " << tally.esc
            << " Esc notice, " << tally.script_ended << " script ended), " << tally.full_runs << " whole runs, "
            << tally.questions << " questions, " << tally.correct << " answered right" << std::endl;
  EXPECT_EQ(tally.games, count);
}

}  // namespace
}  // namespace kalvorinth
