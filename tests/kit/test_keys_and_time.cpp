// SPDX-License-Identifier: MIT
// The kit every back-end shares: the bounded key queue, the test clock and the tick on it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/report.h"
#include "platform/kit/keys_and_time.h"
#include "platform/kit/script_player.h"
#include "services/input/key_queue.h"
#include "services/input/test_clock.h"

namespace kalvorinth {
namespace {

struct Silent final : ToneGenerator {
  void start_entry(const QueueEntry&) override {}
  void silence() override {}
};

TEST(KeyQueue, KeepsKeysInOrderUpToItsBoundAndDropsTheRest) {
  KeyQueue queue;
  for (std::size_t i = 0; i < KeyQueue::capacity + 8; ++i) {
    EXPECT_EQ(queue.push(Key{static_cast<std::uint8_t>('A' + i % 26), 0}), i < KeyQueue::capacity) << i;
  }
  EXPECT_EQ(queue.size(), KeyQueue::capacity);
  for (std::size_t i = 0; i < KeyQueue::capacity; ++i) {
    const auto key = queue.take();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->code, 'A' + i % 26);
  }
  EXPECT_FALSE(queue.take().has_value());
  // Room again once the game has taken keys, in the order typed.
  EXPECT_TRUE(queue.push(Key{27, 0}));
  EXPECT_EQ(queue.take(), (Key{27, 0}));
}

TEST(KeyQueue, KnowsWhenTheGameWaitsForAKey) {
  KeyQueue queue;
  EXPECT_FALSE(queue.waiting_for_key());
  EXPECT_FALSE(queue.take().has_value());
  EXPECT_TRUE(queue.waiting_for_key());
  queue.push(Key{'A', 0});
  EXPECT_TRUE(queue.waiting_for_key()) << "a key typed does not end the wait until the game takes it";
  queue.take();
  EXPECT_FALSE(queue.waiting_for_key());
  queue.take();
  queue.clock_read();
  EXPECT_FALSE(queue.waiting_for_key()) << "a game that reads the clock waits on the clock";
}

// What the game does, one letter a step: 'w' a wait on the clock or the music, 'k' a wait
// for a key (a poll that found nothing, then idle), 't' a key taken.
long long hundredths_after(std::string_view steps) {
  TestClock clock(0);
  for (const char step : steps) {
    if (step == 'w') {
      clock.at_wait(false);
    } else if (step == 'k') {
      clock.at_wait(true);
    } else if (step == 't') {
      clock.at_key_taken();
    }
  }
  return clock.elapsed();
}

TEST(TestClock, AHundredthAWaitAWaitForAKeyOnceAndEveryKeyOnce) {
  struct Case {
    const char* steps;
    long long hundredths;
    const char* what;
  };
  const Case cases[] = {
      {"www", 3, "every wait on the clock or the music"},
      {"kkkkt", 1, "a wait for a key counts once however long it lasts"},
      {"t", 1, "a key typed ahead counts as the wait it saved"},
      {"kktt", 2, "a key waited for, then one typed ahead"},
      {"kktkkt", 2, "two waits for a key"},
      {"wwwkktw", 5, "a pause, a key, a wait on the music"},
  };
  for (const Case& c : cases) EXPECT_EQ(hundredths_after(c.steps), c.hundredths) << c.what << ": " << c.steps;
}

TEST(TestClock, TimeOfDayWrapsAtMidnightAndCanBeSetWithoutTouchingTheElapsedTime) {
  TestClock clock(TestClock::hundredths_per_day - 1);
  clock.pass(2);
  EXPECT_EQ(clock.time_of_day(), 1);
  clock.set_time_of_day(8 * 360000);
  EXPECT_EQ(clock.read().hours, 8);
  EXPECT_EQ(clock.elapsed(), 2);
}

// The game's key loop against the kit: each key read at its prompt, and the clock read as
// the game reads it after every key to reseed.
std::vector<long long> readings_of_a_game(bool type_ahead, int idles_per_wait) {
  MusicPlayer music;
  Silent tone;
  KeysAndTime kit(music, tone, 12LL * 360000);
  const std::vector<Key> keys = {{'1', 0}, {'N', 0}, {'V', 0}, {13, 0}, {' ', 0}};
  if (type_ahead) {
    for (const Key key : keys) kit.push_key(key);
  }
  std::vector<long long> readings;
  std::size_t next = 0;
  while (readings.size() < keys.size()) {
    if (kit.take_key()) {
      const ClockReading r = kit.read_clock();
      readings.push_back(((r.hours * 60LL + r.minutes) * 60 + r.seconds) * 100 + r.hundredths);
      for (int i = 0; i < 3; ++i) kit.wait_begins();  // a short pause on the clock
      continue;
    }
    for (int i = 0; i < idles_per_wait; ++i) kit.wait_begins();
    kit.push_key(keys[next++]);
  }
  return readings;
}

TEST(KeysAndTime, TheGameReadsTheSameClockWhetherKeysAreTypedAheadOrWaitedFor) {
  const auto typed_at_the_prompt = readings_of_a_game(false, 1);
  EXPECT_EQ(readings_of_a_game(false, 250), typed_at_the_prompt) << "a slow player";
  EXPECT_EQ(readings_of_a_game(true, 1), typed_at_the_prompt) << "keys typed ahead";
}

TEST(KeysAndTime, TheTickRunsOnTheTestClock) {
  MusicPlayer music;
  Silent tone;
  KeysAndTime kit(music, tone, 0, RealTicks::ByDevice);
  music.play_music_string("MBT250O2L2C", [] {});
  kit.pass(30);
  EXPECT_EQ(kit.ticks_done(), ticks_in_hundredths(30));
  EXPECT_TRUE(music.playing());
  kit.pass(30);  // the note's 252 ticks and its gap of 36 are over
  EXPECT_FALSE(music.playing());
}

TEST(KeysAndTime, WithTheRealClockTheTickRunsOnRealTimeUnlessADeviceRunsIt) {
  for (const RealTicks who : {RealTicks::OnClock, RealTicks::ByDevice}) {
    MusicPlayer music;
    Silent tone;
    KeysAndTime kit(music, tone, std::nullopt, who);
    music.play_music_string("MBT250O2L2CCC", [] {});
    const std::size_t queued = music.waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // more than a tick
    kit.wait_begins();
    if (who == RealTicks::OnClock) {
      EXPECT_LT(music.waiting(), queued);
    } else {
      EXPECT_EQ(music.waiting(), queued);
      EXPECT_EQ(kit.ticks_done(), 0u);
    }
  }
}

// The game's wait for a key against a script player: the waits it took until a key came.
int waits_for_a_key(KeysAndTime& kit, ScriptPlayer& player) {
  int waits = 0;
  while (!kit.take_key()) {
    player.pass_time();
    player.take_lines();
    ++waits;
  }
  return waits;
}

TEST(ScriptPlayer, ATimedScriptTypesItsKeysAtTheirTimesAndTheyCostNothing) {
  MusicPlayer music;
  Silent tone;
  KeysAndTime kit(music, tone, ScriptPlayer::start_of_run);
  ScriptPlayer player(kit, parse_script("at 0.05\nkey A\nat 0.02\nkey B\nat 0.123\nkey C\n"), Pace::AsFast);
  EXPECT_EQ(waits_for_a_key(kit, player), 6);
  EXPECT_EQ(kit.test_clock().elapsed(), 5) << "the key came at its time, and cost nothing";
  waits_for_a_key(kit, player);
  EXPECT_EQ(kit.test_clock().elapsed(), 5) << "a time already past does not wait";
  waits_for_a_key(kit, player);
  EXPECT_EQ(kit.test_clock().elapsed(), 12);
  EXPECT_EQ(kit.ticks_done(), ticks_in_microseconds(123000)) << "the tick is brought to the thousandth";
}

TEST(ScriptPlayer, WatchedAKeyOfAScriptWithoutTimesComesAfterAHoldInRealTime) {
  MusicPlayer music;
  Silent tone;
  KeysAndTime kit(music, tone, ScriptPlayer::start_of_run);
  const auto made = std::chrono::steady_clock::now();
  ScriptPlayer player(kit, parse_script("key A\n"), Pace::Watched);
  EXPECT_FALSE(kit.take_key());
  player.pass_time();
  player.take_lines();
  EXPECT_TRUE(kit.keys().empty()) << "the key waits for its hold";
  // The hold runs on the clock from the player's start, after the hundredth that has
  // passed: what is left of it is that less the time this test has taken so far, however
  // slow the machine.
  const long long due = kit.test_clock().elapsed() * 10 + ScriptPlayer::key_hold_ms;
  const int wait = player.wait_ms();
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - made);
  EXPECT_LE(wait, due);
  EXPECT_GE(wait, due - spent.count() - 1);
  player.pass_time();
  player.take_lines();
  EXPECT_EQ(kit.take_key(), (Key{'A', 0}));
  EXPECT_EQ(kit.test_clock().elapsed(), 1) << "virtual time stood still while the key was held";
}

// Watched, a recording's key comes no sooner than its time: the waits sleep until real time
// has caught up with the script's. (Load only makes the watching later, never sooner.)
TEST(ScriptPlayer, WatchedATimedKeyComesNoSoonerThanItsTime) {
  MusicPlayer music;
  Silent tone;
  KeysAndTime kit(music, tone, ScriptPlayer::start_of_run);
  const auto made = std::chrono::steady_clock::now();
  ScriptPlayer player(kit, parse_script("at 0.250\nkey A\n"), Pace::Watched);
  EXPECT_FALSE(kit.take_key());
  std::optional<Key> key;
  for (int waits = 0; !key && waits < 1000; ++waits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(player.wait_ms()));
    player.pass_time();
    player.take_lines();
    key = kit.take_key();
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - made);
  EXPECT_EQ(key, (Key{'A', 0}));
  EXPECT_EQ(kit.test_clock().elapsed(), 25);
  EXPECT_GE(waited.count(), 240) << "the key came before its time";
}

TEST(GameEnd, TheLastTextScreenAndTheReviewGoToTheTerminalAndAFailureToStandardError) {
  Screen text;
  text.set_screen_mode(0);
  text.set_text_width(80);
  text.locate(8, 30);
  text.print_text("GAME IS OVER.", Separator::EndOfLine);
  text.locate(10, 28);
  text.print_text(std::string("\x81") + "BER\x07", Separator::Semicolon);  // a code-page-850 letter, a control code
  Screen graphics;
  graphics.set_screen_mode(1);
  // The outcome in plain fields: MinGW's optimised g++ 12 warns falsely (-Wmaybe-uninitialized)
  // on a table of them.
  struct Case {
    const char* what;
    GameEnd end;
    int exit;
    const char* message;
    const Screen* screen;
    TextEcho echo;
    std::string review, out, err;
    int status;
  };
  const std::string notice = "\n\n\n\n\n\n\n                             GAME IS OVER.\n\n                           " "\xC3\xBC" "BER \n";
  const std::string review = "Test 1, NAME THE STATES: 1 of 1 right\n 1. OHIO  right\n";
  const Case cases[] = {
      {"the farewell", GameEnd::Farewell, 0, "", &text, TextEcho::Print, "", notice, "", 0},
      {"the farewell after a test", GameEnd::Farewell, 0, "", &text, TextEcho::Print, review,
       notice + "\n" + review, "", 0},
      {"a closed window", GameEnd::Closed, 0, "", &text, TextEcho::Skip, review, "", "", 0},
      {"a failure in the graphics mode", GameEnd::Error, 1, "Illegal function call", &graphics, TextEcho::Print, "",
       "", "kalvorinth: Illegal function call\n", 1},
      {"an interrupt mid-test", GameEnd::Interrupt, 130, "", &graphics, TextEcho::Print, review, review, "", 130},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(report_game_end({c.end, c.exit, c.message}, *c.screen, c.echo, c.review, out, err), c.status) << c.what;
    EXPECT_EQ(out.str(), c.out) << c.what;
    EXPECT_EQ(err.str(), c.err) << c.what;
  }
}

}  // namespace
}  // namespace kalvorinth
