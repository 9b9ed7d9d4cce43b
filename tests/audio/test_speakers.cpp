// SPDX-License-Identifier: MIT
// The program's speaker in the terminal (in tmux) and in the window (on an X server of the
// test's own), on SDL's disk driver, which writes the device's samples to a file: a
// watched replay sounds, sample for sample, as the headless run's WAV file of the same
// script; muted, no device is opened; without a device the game plays on silently after
// one line. And which libraries each start maps (LD_DEBUG=libs): SDL only where its
// surface uses it. Each surface is a test of its own, so that ctest runs them side by side;
// one whose tools are missing is skipped (tests/support/needs.h).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/needs.h"
#include "tests/support/processes.h"

namespace kalvorinth {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class Surface { Terminal, Window };
// NoDeviceVerbose: no device, and --verbose asks for the sound system's reason.
enum class Sound { Device, Muted, NoDevice, NoDeviceVerbose };

// The samples of a headless WAV file (16-bit) or of the disk driver (32-bit floats), as
// 16-bit values, from the first that sounds.
std::vector<int> from_onset(std::vector<int> samples) {
  const auto onset = std::find_if(samples.begin(), samples.end(), [](int s) { return s != 0; });
  samples.erase(samples.begin(), onset);
  return samples;
}

std::vector<int> wav_samples(const std::string& wav) {
  std::vector<int> samples;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(wav[at]) |
                                                                           static_cast<unsigned char>(wav[at + 1]) << 8)));
  return from_onset(samples);
}

std::vector<int> device_samples(const std::string& raw) {
  std::vector<int> samples(raw.size() / sizeof(float));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float value = 0;
    std::memcpy(&value, raw.data() + i * sizeof(float), sizeof value);
    samples[i] = static_cast<int>(std::lrint(std::clamp(value, -1.0F, 1.0F) * 32767.0F));
  }
  return from_onset(samples);
}

// The trace's lines of one kind of event.
std::vector<std::string> events(const std::string& trace, bool tones) {
  std::vector<std::string> kept;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if ((line.find("\"event\":\"tone\"") != std::string::npos) == tones) kept.push_back(line);
  }
  return kept;
}

// What a watched replay said on standard error, but that the recording has ended.
std::string said(const fs::path& file) {
  std::string kept;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) {
    if (line != "kalvorinth: the recording has ended") kept += line + "\n";
  }
  return kept;
}

// The shared objects a run started, from LD_DEBUG's files.
std::string started_libraries(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("libs.", 0) != 0) continue;
    std::istringstream in(read_file(entry.path()));
    for (std::string line; std::getline(in, line);) {
      if (line.find("calling init: ") != std::string::npos) names += line.substr(line.find("init: ") + 6) + "\n";
    }
  }
  return names;
}

// The scripts the tests watch, each with the headless run's trace (and the game's WAV
// file) beside it, in a folder of the test's own.
class SpeakerScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kalvorinth-speakers-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The menu, a wrong answer with its tune, the next question answered right with
    // another, and time for both to end, each key at its time (as a recording has them,
    // so that the watched replay's time is the real time).
    const std::string opening = "at 1.000\nkey 1\nat 1.500\nkey X\nat 1.600\nkey ENTER\nat 5.200\nkey SPACE\n";
    write(dir_ / "opening.script", opening);
    ASSERT_EQ(headless("opening", {}).status, 0);
    const std::vector<std::string> asked = events_named(read_file(dir_ / "opening.trace.jsonl"), "question");
    ASSERT_EQ(asked.size(), 2u);
    std::string name = asked[1].substr(asked[1].find("\"name\":\"") + 8);
    name.resize(name.find('"'));
    std::string game = opening;
    int at = 5500;
    for (const char letter : name + "\r") {
      game += "at " + std::to_string(at / 1000) + "." + std::to_string(at % 1000 + 1000).substr(1) + "\nkey " +
              (letter == '\r' ? std::string("ENTER") : letter == ' ' ? std::string("SPACE") : std::string(1, letter)) +
              "\n";
      at += 100;
    }
    write(dir_ / "game.script", game + "sleep 4\n");
    ASSERT_EQ(headless("game", {"--wav", (dir_ / "game.wav").string()}).status, 0);
    // A short game without a tune: the menu, a question, Esc.
    write(dir_ / "short.script", "at 1.000\nkey 1\nat 1.500\nkey ESC\n");
    ASSERT_EQ(headless("short", {}).status, 0);
  }
  void TearDown() override {
    if (!std::getenv("KALVORINTH_KEEP") && !dir_.empty()) fs::remove_all(dir_);
  }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::vector<std::string> events_named(const std::string& trace, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : events(trace, false))
      if (line.find("\"event\":\"" + name + "\"") != std::string::npos) found.push_back(line);
    return found;
  }
  Ran headless(const std::string& script, std::vector<std::string> more) {
    std::vector<std::string> args = {KALVORINTH_PROGRAM, "--headless", "--script", (dir_ / (script + ".script")).string(),
                                     "--shots", dir_.string(), "--trace", (dir_ / (script + ".trace.jsonl")).string()};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }

  fs::path dir_;
};

// On one surface, whose tools the test needs.
class Speakers : public SpeakerScripts, public ::testing::WithParamInterface<Surface> {
 protected:
  void SetUp() override {
    if (GetParam() == Surface::Terminal) {
      KALVORINTH_NEED_PROGRAM("tmux");
    } else {
      KALVORINTH_NEED_PROGRAM("xdotool");
      KALVORINTH_NEED_PROGRAM("Xvfb");
    }
    SpeakerScripts::SetUp();
  }
  void TearDown() override {
    if (tmux_started_) run({"tmux", "-L", socket_, "kill-server"});
    SpeakerScripts::TearDown();
  }

  // Watches the game's script on a surface with its sound as asked and LD_DEBUG's lists
  // of libraries in `libs.*`; returns the exit status, or nothing where the surface did
  // not start.
  std::optional<int> watch(const std::string& script, Surface surface, Sound sound) {
    std::vector<std::string> env = {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + (dir_ / "libs").string(),
                                    "ASAN_OPTIONS=detect_leaks=0"};
    if (sound == Sound::NoDevice || sound == Sound::NoDeviceVerbose) {
      env.push_back("SDL_AUDIODRIVER=no-such-driver");
    } else {
      // The disk driver is paced a little slower than real time, so that the game's
      // thread, which runs the script's time, is never behind the device.
      env.insert(env.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir_ / "sound.raw").string(),
                             "SDL_DISKAUDIODELAY=11"});
    }
    std::vector<std::string> args = {KALVORINTH_PROGRAM, surface == Surface::Window ? "--window" : "--terminal",
                                     "--replay", (dir_ / (script + ".script")).string(), "--trace",
                                     (dir_ / "watched.trace.jsonl").string()};
    if (sound == Sound::Muted) args.push_back("--mute");
    if (sound == Sound::NoDeviceVerbose) args.push_back("--verbose");
    fs::remove(dir_ / "watched.trace.jsonl");
    return surface == Surface::Window ? in_window(args, env) : in_tmux(args, env);
  }

  std::optional<int> in_window(const std::vector<std::string>& args, std::vector<std::string> env) {
    if (!display_.start()) {
      ADD_FAILURE() << "Xvfb did not start";
      return std::nullopt;
    }
    env.push_back("DISPLAY=" + display_.name());
    Child game = Child::start(args, env, (dir_ / "stderr.txt").string());
    // The window holds the last screen until a key: closed once the trace has ended.
    EXPECT_TRUE(eventually([&] { return !events_named(read_file(dir_ / "watched.trace.jsonl"), "exit").empty(); }, 60s));
    game.signal(SIGTERM);
    const std::optional<int> status = game.wait_for(10s);
    return status ? status : -1;
  }

  std::optional<int> in_tmux(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string command = "env -u TMUX";
    for (const std::string& e : env) command += " '" + e + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + (dir_ / "stderr.txt").string() + "'; echo \"STATUS=$?\"; exec sleep 300";
    // A server of its own for each run, so that one still going away is never reused.
    if (tmux_started_) run({"tmux", "-L", socket_, "kill-server"});
    socket_ = "kalvorinth-speakers-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_);
    tmux_started_ = true;
    if (run({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "200", "-y", "60",
             "/bin/sh", "-c", command})
            .status != 0)
      return -1;
    std::string pane;
    const bool ended = eventually(
        [&] {
          // A terminal that holds the last screen until a key is given one once the trace has ended.
          if (!events_named(read_file(dir_ / "watched.trace.jsonl"), "exit").empty())
            run({"tmux", "-L", socket_, "send-keys", "-t", "t", "Escape"});
          pane = run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "t"}).out;
          return pane.find("STATUS=") != std::string::npos;
        },
        60s, 200ms);
    if (!ended) return -1;
    return std::stoi(pane.substr(pane.find("STATUS=") + 7));
  }

  std::string socket_;
  int runs_ = 0;
  bool tmux_started_ = false;
  VirtualDisplay display_;
};

// A watched replay sounds as the headless run's WAV file of the same script, sample for
// sample within the rounding to 16 bits, in the terminal and in the window; the game on
// the surface is the headless one, tones and all (the tick runs on the test clock).
TEST_P(Speakers, AWatchedReplaySoundsAsTheHeadlessWavFile) {
  {
    const Surface surface = GetParam();
    fs::remove(dir_ / "sound.raw");
    const std::optional<int> status = watch("game", surface, Sound::Device);
    if (!status) return;
    EXPECT_EQ(*status, 0) << read_file(dir_ / "stderr.txt");
    EXPECT_EQ(said(dir_ / "stderr.txt"), "");
    const std::string headless_trace = read_file(dir_ / "game.trace.jsonl");
    const std::string watched_trace = read_file(dir_ / "watched.trace.jsonl");
    EXPECT_EQ(events(watched_trace, false), events(headless_trace, false));
    // The terminal's trace has the tones too, as the tick runs on the game's thread.
    if (surface == Surface::Terminal) {
      EXPECT_EQ(events(watched_trace, true), events(headless_trace, true));
    }

    const std::vector<int> expected = wav_samples(read_file(dir_ / "game.wav"));
    const std::vector<int> played = device_samples(read_file(dir_ / "sound.raw"));
    // The WAV file ends with the script, the device's sound soon after the last tune.
    const auto last_sound = std::find_if(expected.rbegin(), expected.rend(), [](int s) { return s != 0; });
    const auto sounding = static_cast<std::size_t>(expected.rend() - last_sound);
    ASSERT_GT(sounding, 48000u * 3);
    if (played.size() < sounding) {
      ADD_FAILURE() << "the device's sound ends " << sounding - played.size() << " frames before the tunes do";
      return;
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < sounding; ++i) {
      if (std::abs(played[i] - expected[i]) <= 1) continue;
      if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "the first at frame " << first << " after the first sound: " << played[first]
                             << " for " << expected[first];
  }
}

// Muted, no device is ever opened; without one the game plays on silently after one line
// in the player's words (the sound system's own reason after it with --verbose) and ends
// as it does with sound; SDL itself is loaded only where the surface uses it.
TEST_P(Speakers, MutedOrWithoutADeviceTheGamePlaysOnInSilence) {
  struct Case {
    Surface surface;
    Sound sound;
    bool maps_sdl;
    std::string says;  // the one line (its start, where it ends in "("), or nothing
  };
  const std::string none_found = "kalvorinth: no sound device or sound server found; the tunes ";
  const Case cases[] = {
#ifdef KALVORINTH_LATE_SDL
      {Surface::Terminal, Sound::Muted, false, ""},
#else
      {Surface::Terminal, Sound::Muted, true, ""},
#endif
      {Surface::Terminal, Sound::NoDevice, true, none_found + "kept their time in silence\n"},
      {Surface::Terminal, Sound::NoDeviceVerbose, true, none_found + "kept their time in silence ("},
      {Surface::Window, Sound::Muted, true, ""},
      {Surface::Window, Sound::NoDevice, true, none_found + "keep their time in silence\n"},
      {Surface::Window, Sound::NoDeviceVerbose, true, none_found + "keep their time in silence ("},
  };
  const std::string headless_trace = read_file(dir_ / "short.trace.jsonl");
  for (const Case& c : cases) {
    if (c.surface != GetParam()) continue;
    SCOPED_TRACE(std::string(c.sound == Sound::Muted ? "muted" : "without a device") +
                 (c.sound == Sound::NoDeviceVerbose ? ", verbose" : ""));
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("libs.", 0) == 0) fs::remove(entry.path());
    fs::remove(dir_ / "sound.raw");
    const std::optional<int> status = watch("short", c.surface, c.sound);
    if (!status) return;
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "sound.raw"));
    const std::string line = said(dir_ / "stderr.txt");
    if (c.says.ends_with("(")) {
      EXPECT_EQ(line.rfind(c.says, 0), 0u) << line;
      EXPECT_TRUE(line.ends_with(")\n")) << line;
    } else {
      EXPECT_EQ(line, c.says);
    }
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), c.says.empty() ? 0 : 1) << line;
    EXPECT_EQ(events(read_file(dir_ / "watched.trace.jsonl"), false), events(headless_trace, false));
    const std::string libraries = started_libraries(dir_);
    ASSERT_NE(libraries, "") << "LD_DEBUG listed nothing";
    EXPECT_EQ(libraries.find("libSDL2") != std::string::npos, c.maps_sdl) << libraries;
  }
}

// The headless run maps neither SDL nor its display or sound libraries: only what a C++
// program and the PNG encoder need.
TEST_F(SpeakerScripts, TheHeadlessRunMapsNoDisplayOrSoundLibrary) {
#ifndef KALVORINTH_LATE_SDL
  GTEST_SKIP() << "this build links SDL as usual (KALVORINTH_LATE_LIBRARIES is off)";
#endif
  const Ran ran = run({"env", "LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + (dir_ / "libs").string(), KALVORINTH_PROGRAM,
                       "--headless", "--script", (dir_ / "game.script").string(), "--shots", dir_.string()});
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::string libraries = started_libraries(dir_);
  ASSERT_NE(libraries, "");
  for (const char* name : {"libSDL2", "libX11", "libxcb", "libasound", "libpulse"})
    EXPECT_EQ(libraries.find(name), std::string::npos) << name << " in\n" << libraries;
}

INSTANTIATE_TEST_SUITE_P(On, Speakers, ::testing::Values(Surface::Terminal, Surface::Window),
                         [](const ::testing::TestParamInfo<Surface>& info) {
                           return std::string(info.param == Surface::Window ? "Window" : "Terminal");
                         });

}  // namespace
}  // namespace kalvorinth
