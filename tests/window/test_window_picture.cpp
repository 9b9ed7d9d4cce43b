// SPDX-License-Identifier: MIT
// The window in one process on SDL's offscreen driver: the picture it shows for a short
// game equals the headless run's picture of the same keys, scaled into the 4:3 frame;
// the game's keys reach it in order; closing the window mid-tune ends the game.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/kit/replay_script.h"
#include "platform/kit/report.h"
#include "platform/sdl/window.h"
#include "window_fixture.h"

namespace kalvorinth::sdl {
namespace {

// The headless clock starts at noon; the window's fixed clock starts there too, so the
// menu key reseeds from the same seconds and the same region is asked.
constexpr long long noon = HeadlessGame::start_of_run;

struct Shot {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  Layout layout;
};

class WindowPicture : public OffscreenWindow {
 protected:
  // Plays the game in the window with the keys already waiting, and takes the window's
  // picture when the game first waits for a key after its question (or after `events`
  // game events), ending the run there.
  Shot play_until_question(const DisplaySettings& settings, std::vector<AnswerEvent>* answers = nullptr,
                           int questions_to_see = 1) {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display(settings);
    SpeakerOut speaker(music, {.mute = true});
    WindowGame platform(screen, display, music, speaker, noon);
    int questions = 0;
    Shot shot;
    platform.on_event = [&](const GameEvent& event) {
      if (std::holds_alternative<QuestionEvent>(event)) ++questions;
      if (answers)
        if (const auto* a = std::get_if<AnswerEvent>(&event)) answers->push_back(*a);
    };
    platform.on_idle = [&] {
      if (questions == questions_to_see && platform.waiting_for_key() && platform.keys_waiting() == 0 &&
          SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
        display.draw(screen);
        shot.pixels = display.read_pixels(shot.width, shot.height);
        shot.layout = display.current_layout();
        throw StopRun{GameEnd::Stopped};
      }
    };
    const GameOutcome outcome = run_game(screen, music, platform, speaker.tone());
    EXPECT_EQ(outcome.end, GameEnd::Stopped);
    return shot;
  }
};

TEST_F(WindowPicture, WholeNumberScaleShowsEachPixelAsA5By6Block) {
  const Screen expected = headless_screen("key 1\n");
  Frame frame;
  render_frame(expected, frame);
  ASSERT_EQ(frame.width, 320);

  push_text("1");
  const Shot shot = play_until_question({.scale = 5, .mode = ScaleMode::Integer});
  ASSERT_EQ(shot.width, 1600);
  ASSERT_EQ(shot.height, 1200);
  int mismatches = 0;
  for (int y = 0; y < shot.height && mismatches < 5; ++y) {
    for (int x = 0; x < shot.width && mismatches < 5; ++x) {
      const std::uint32_t want = packed(frame.rgb[static_cast<std::size_t>((y / 6) * 320 + x / 5)]);
      const std::uint32_t got = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
      if (want != got) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " instead of " << want;
        ++mismatches;
      }
    }
  }
}

TEST_F(WindowPicture, StartingWindowShowsTheSamePixelsSharplyIn4By3) {
  const Screen expected = headless_screen("key 2\n");
  Frame frame;
  render_frame(expected, frame);

  push_text("2");
  const Shot shot = play_until_question({});
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.layout.frame, (Rect{0, 0, 960, 720}));
  // Each picture pixel covers 3 x 3.6 window pixels; at its middle it is its own colour.
  std::string first;
  const auto at = [&](int x, int y) { return shot.pixels[static_cast<std::size_t>(y * 960 + x)]; };
  EXPECT_EQ(frame_mismatches(frame, at, shot.layout.frame, &first), 0) << "the first at " << first;
}

TEST_F(WindowPicture, KeysReachTheGameInOrder) {
  // The menu choice, an answer typed with a cursor key and a Backspace among its
  // letters, then any key after the wrong answer and the next answer.
  push_text("1");
  push_text("te");
  push_press(SDL_SCANCODE_LEFT, SDLK_LEFT);
  push_text("xax");
  push_press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
  push_text("s");
  push_press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  push_press(SDL_SCANCODE_F1, SDLK_F1);
  push_text("ohio");
  push_press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
  push_press(SDL_SCANCODE_SPACE, SDLK_SPACE);
  push_text(" ");
  std::vector<AnswerEvent> answers;
  play_until_question({}, &answers, 3);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].text, "TEXAS");
  EXPECT_EQ(answers[1].text, "OHIO");
}

TEST_F(WindowPicture, FinalTextScreenFillsTheFrameAndWaitsForAKey) {
  push_text("1");
  push_press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  Screen screen;
  MusicPlayer music;
  WindowDisplay display({});
  SpeakerOut speaker(music, {.mute = true});
  WindowGame platform(screen, display, music, speaker, noon);
  const GameOutcome outcome = run_game(screen, music, platform, speaker.tone());
  EXPECT_EQ(outcome.end, GameEnd::Esc);
  ASSERT_EQ(screen.mode(), ScreenMode::Text);

  Frame frame;
  render_frame(screen, frame);
  ASSERT_EQ(frame.width, 640);
  int idles = 0;
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  platform.on_idle = [&] {
    if (++idles == 1) {
      display.draw(screen);
      pixels = display.read_pixels(w, h);
      // A key typed now dismisses the screen.
      push_text("k");
    }
  };
  platform.hold_last_screen();
  EXPECT_FALSE(platform.closed());
  ASSERT_EQ(w, 960);
  // Each text pixel covers 1.5 x 3.6 window pixels: the middle of every other column
  // and of each row is its own colour.
  int mismatches = 0;
  for (int py = 0; py < 200; ++py) {
    for (int px = 0; px < 640; px += 2) {
      const int x = px * 3 / 2;
      const int y = static_cast<int>(py * 3.6 + 1.8);
      const std::uint32_t want = packed(frame.rgb[static_cast<std::size_t>(py * 640 + px)]);
      if (want != pixels[static_cast<std::size_t>(y * 960 + x)] && ++mismatches <= 5)
        ADD_FAILURE() << "text pixel " << px << "," << py;
    }
  }
  const std::string printed = text_screen_utf8(screen);
  EXPECT_NE(printed.find(screen.text_row(1)), std::string::npos);
  EXPECT_EQ(printed.back(), '\n');
}

TEST_F(WindowPicture, ClosingTheWindowMidTuneEndsTheGameInSilence) {
  push_text("1");
  push_text("x");
  push_press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  Screen screen;
  MusicPlayer music;
  WindowDisplay display({});
  SpeakerOut speaker(music, {});
  ASSERT_TRUE(speaker.has_device());
  WindowGame platform(screen, display, music, speaker, noon);
  bool closed_mid_tune = false;
  bool asked = false;
  platform.on_idle = [&] {
    if (asked || !music.playing()) return;
    // The game waits for a key now and sleeps until an event: first let the device play.
    for (int ms = 0; ms < 5000 && speaker.frames_rendered() == 0; ++ms) SDL_Delay(1);
    closed_mid_tune = speaker.frames_rendered() > 0;
    asked = true;
    push_close();
  };
  const GameOutcome outcome = run_game(screen, music, platform, speaker.tone());
  EXPECT_TRUE(closed_mid_tune);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.end, GameEnd::Closed);
  EXPECT_FALSE(music.playing());
  EXPECT_EQ(music.waiting(), 0u);
}

// A wait for a key sleeps until an event comes, however long that takes: no timer wakes
// it. A pause looks at the clock again without an event, and with the test clock it does
// not sleep at all.
TEST_F(WindowPicture, AWaitForAKeyWakesOnlyForAnEvent) {
  for (const std::optional<long long> clock : {std::optional<long long>{}, std::optional<long long>{noon}}) {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display({});
    SpeakerOut speaker(music, {.mute = true});
    WindowGame platform(screen, display, music, speaker, clock);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own first events

    // The key comes a while after the pause is over; if the pause slept until an event,
    // the key ends it after ten seconds (a sanity bound, however slow the machine), and
    // the test fails.
    std::atomic<bool> paused{false};
    std::atomic<bool> typed{false};
    std::thread typist([&] {
      for (int waited = 0; waited < 1000 && !paused; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (paused) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      typed = true;
      push_text("a");
    });
    (void)platform.read_clock();  // a pause: the game watches the clock
    platform.idle();
    paused = true;
    EXPECT_FALSE(typed) << "a pause slept until an event";

    EXPECT_FALSE(platform.take_key().has_value());  // the game waits for a key now
    int woken_before_the_key = 0;
    while (platform.keys_waiting() == 0) {
      platform.idle();
      if (!typed) ++woken_before_the_key;
    }
    typist.join();
    EXPECT_EQ(woken_before_the_key, 0);
    EXPECT_EQ(platform.take_key(), (Key{'a', 0}));
  }
}

// Whether the speaker's device renders beyond `frames` within a second.
bool eventually_rendered(const SpeakerOut& speaker, std::uint64_t frames) {
  for (int ms = 0; ms < 1000; ++ms) {
    if (speaker.frames_rendered() > frames) return true;
    SDL_Delay(1);
  }
  return false;
}

// While the game waits for a key and nothing sounds, the sound device sleeps too; after
// the key the speaker has passed over the silence, so the tick kept the time meanwhile.
TEST_F(WindowPicture, ASilentWaitForAKeyLetsTheSoundDeviceSleepAndKeepsTheTick) {
  Screen screen;
  MusicPlayer music;
  WindowDisplay display({});
  const auto opened = std::chrono::steady_clock::now();
  SpeakerOut speaker(music, {});
  ASSERT_TRUE(speaker.has_device());
  WindowGame platform(screen, display, music, speaker, std::nullopt);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  std::atomic<std::uint64_t> early{0};
  std::atomic<std::uint64_t> late{0};
  // The first look is taken a while after the game's wait has begun, however long a loaded
  // machine takes to get there.
  std::atomic<bool> waiting{false};
  platform.on_idle = [&] { waiting = true; };
  std::thread typist([&] {
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    early = speaker.frames_rendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    late = speaker.frames_rendered();
    push_text("a");
  });
  ASSERT_FALSE(platform.take_key().has_value());
  while (platform.keys_waiting() == 0) platform.idle();
  typist.join();
  EXPECT_EQ(late, early) << "the device made sound while the game waited in silence";
  // Let go, it plays on.
  EXPECT_TRUE(eventually_rendered(speaker, late));

  const auto ticks_in = [](auto duration) {
    return ticks_in_microseconds(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count()));
  };
  // No fewer ticks than the typist's sleeps, no more than the time since the device
  // opened, both read now: a loaded machine moves neither bound.
  const std::uint64_t ticks = speaker.ticks_run();
  const auto since_opened = std::chrono::steady_clock::now() - opened;
  EXPECT_GE(ticks, ticks_in(std::chrono::milliseconds(550)));
  EXPECT_LE(ticks, ticks_in(since_opened + std::chrono::milliseconds(100)));
  EXPECT_EQ(platform.take_key(), (Key{'a', 0}));
}

TEST_F(WindowPicture, FullScreenKeysToggleTheWindowAndNeverReachTheGame) {
  Screen screen;
  MusicPlayer music;
  WindowDisplay display({.fullscreen = true});
  SpeakerOut speaker(music, {.mute = true});
  WindowGame platform(screen, display, music, speaker, noon);
  const auto full = [&] { return (SDL_GetWindowFlags(display.window()) & SDL_WINDOW_FULLSCREEN) != 0; };
  EXPECT_TRUE(full());
  push_press(SDL_SCANCODE_F11, SDLK_F11);
  platform.idle();
  EXPECT_FALSE(full());
  push_press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  push_text("a");
  platform.idle();
  EXPECT_TRUE(full());
  const auto key = platform.take_key();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, (Key{'a', 0}));
  EXPECT_FALSE(platform.take_key().has_value());
}

TEST_F(WindowPicture, WithoutASoundDeviceTheTickRunsFromTheClock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  MusicPlayer music;
  testing::internal::CaptureStderr();
  SpeakerOut speaker(music, {});
  EXPECT_FALSE(speaker.has_device());
  Screen screen;
  WindowDisplay display({});
  WindowGame platform(screen, display, music, speaker, std::nullopt);
  // The first wait says so, in one line.
  platform.idle();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  music.play_music_string("MBT250O2L2CP55L5CC", [] {});
  const std::size_t queued = music.waiting();
  SDL_Delay(30);  // more than a tick: the first entry is due
  platform.idle();
  EXPECT_LT(music.waiting(), queued);
  EXPECT_TRUE(music.playing());
}

}  // namespace
}  // namespace kalvorinth::sdl
