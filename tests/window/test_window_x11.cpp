// SPDX-License-Identifier: MIT
// The window on a real X server (Xvfb) with keys typed by xdotool, and the program as a
// whole: closing its window mid-tune, its sound on the device, and the headless WAV file.
// Tests that need Xvfb or xdotool are skipped where those are not installed.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/audio/synth.h"
#include "platform/options.h"
#include "platform/sdl/window.h"

namespace kalvorinth::sdl {
namespace {

using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::have_program;
using testing_support::VirtualDisplay;

std::filesystem::path scratch_folder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("kalvorinth-window-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pitch of a stretch of samples from its rising zero crossings.
double pitch_of(const std::vector<float>& s, std::size_t begin, std::size_t end, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++n;
    }
  }
  return n < 2 ? 0 : (n - 1) * rate / (last - first);
}

class X11Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    if (!display_.start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  }
  std::string xdotool_env() const { return "DISPLAY=" + display_.name(); }

  VirtualDisplay display_;
};

TEST_F(X11Window, KeysTypedIntoTheWindowArriveInOrder) {
  setenv("DISPLAY", display_.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display({});
    SpeakerOut speaker(music, {.mute = true});
    SdlPlatform platform(screen, display, music, speaker, std::nullopt);
    SDL_StartTextInput();
    // Letters in both cases, a full stop, the cursor block, a function key, the keypad's
    // Left with Num Lock off, Enter, Backspace, Esc, a character outside ASCII, and an
    // Alt combination.
    Child typist = Child::start({"sh", "-c",
                                 "xdotool search --sync --name Kalvorinth windowfocus --sync %1 && "
                                 "xdotool type --delay 30 aB. && "
                                 "xdotool key --delay 30 Left Home F1 KP_Left Return BackSpace Escape && "
                                 "xdotool type --delay 30 \xC3\xBC && xdotool key alt+q && xdotool type z"},
                                {xdotool_env()});
    const std::vector<Key> expected = {{'a', 0},  {'B', 0}, {'.', 0}, {0, 75}, {0, 71},  {0, 59},
                                       {0, 75},   {13, 0},  {8, 0},   {27, 0}, {129, 0}, {0, 16}, {'z', 0}};
    std::vector<Key> got;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      while (const auto key = platform.take_key()) got.push_back(*key);
      platform.idle();
    }
    EXPECT_EQ(typist.wait_for(5s), 0);
    EXPECT_EQ(got, expected);
  }
  SDL_Quit();
}

// The game as it is started, with its window on the X server and its sound on SDL's disk
// driver, which writes the device's samples to a file in real time.
TEST_F(X11Window, ClosingTheWindowMidTuneEndsTheProgramAtOnceWithStatus0) {
  const auto folder = scratch_folder("close");
  const auto sound = folder / "sound.raw";
  Child game = Child::start({KALVORINTH_PROGRAM, "--window"},
                            {xdotool_env(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                             "KALVORINTH_FIXED_CLOCK=12:00:00.00", "ASAN_OPTIONS=detect_leaks=0"},
                            -1, (folder / "stderr.txt").string());
  // The menu choice, a wrong answer: the wrong-answer tune (3.4 s) starts.
  Child typist = Child::start({"sh", "-c",
                               "xdotool search --sync --name Kalvorinth windowfocus --sync %1 && "
                               "xdotool type --delay 50 1x && xdotool key Return"},
                              {xdotool_env()});
  ASSERT_EQ(typist.wait_for(20s), 0);

  // Wait until the tune sounds on the device: the disk driver writes 32-bit floats, mono.
  std::vector<float> samples;
  std::size_t first_sound = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string raw = read_file(sound);
    samples.resize(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    const auto it = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0F; });
    first_sound = static_cast<std::size_t>(it - samples.begin());
    if (it != samples.end() && samples.size() - first_sound > 48000 / 4) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GT(samples.size() - first_sound, 48000u / 4) << "the tune never reached the sound device";
  // The first note is C of octave 2.
  EXPECT_NEAR(pitch_of(samples, first_sound, first_sound + 48000 / 5, 48000), 262, 1);

  // A close request (SIGTERM reaches SDL as a quit, as the window's close button does)
  // while the tune still has seconds to go; the program does not wait for it.
  game.signal(SIGTERM);
  const auto status = game.wait_for(2s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << read_file(folder / "stderr.txt");
  std::filesystem::remove_all(folder);
}

TEST(WindowProgram, HeadlessWavHoldsTheTuneAtItsTicks) {
  const auto folder = scratch_folder("wav");
  {
    std::ofstream script(folder / "wrong.script");
    script << "key 1\ntype X\nkey ENTER\n";
  }
  Child run = Child::start({KALVORINTH_PROGRAM, "--headless", "--script", (folder / "wrong.script").string(), "--shots",
                            folder.string(), "--trace", (folder / "trace.jsonl").string(), "--wav",
                            (folder / "tune.wav").string()},
                           {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(run.wait_for(60s), 0);
  const std::string wav = read_file(folder / "tune.wav");
  ASSERT_GT(wav.size(), 44u);
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(wav[at])) | std::uint32_t(std::uint8_t(wav[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(wav[at + 2])) << 16 | std::uint32_t(std::uint8_t(wav[at + 3])) << 24;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(20) & 0xFFFF, 1u);        // PCM
  EXPECT_EQ(u32(20) >> 16, 1u);           // mono
  EXPECT_EQ(u32(24), 48000u);             // frames per second
  EXPECT_EQ(u32(32) >> 16, 16u);          // bits per sample
  EXPECT_EQ(u32(40), wav.size() - 44);    // the data's length

  // The first tone's tick, from the trace.
  std::istringstream trace(read_file(folder / "trace.jsonl"));
  std::uint64_t tick = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.find("\"event\":\"tone\"") != std::string::npos) {
      tick = std::stoull(line.substr(line.find("\"tick\":") + 7));
      break;
    }
  }
  ASSERT_GT(tick, 0u);
  std::vector<float> samples((wav.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(static_cast<std::int16_t>(std::uint16_t(std::uint8_t(wav[44 + 2 * i])) |
                                                              std::uint16_t(std::uint8_t(wav[45 + 2 * i])) << 8));
  const auto first = static_cast<std::size_t>(
      std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0; }) - samples.begin());
  EXPECT_EQ(first, (tick * 2048 * 48000 + 1193179) / 1193180);
  EXPECT_NEAR(pitch_of(samples, first, first + 48000 / 5, 48000), 262, 1);
  std::filesystem::remove_all(folder);
}

TEST(WindowProgram, WindowIsAvailableOnlyWithADisplay) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const char* n : names) unsetenv(n);
  EXPECT_FALSE(window_available());
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_TRUE(window_available());
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace kalvorinth::sdl
