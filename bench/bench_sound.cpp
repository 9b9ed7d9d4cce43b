// SPDX-License-Identifier: MIT
// Key to sound: from the key that ends a wrong answer to the first sample of the
// wrong-answer tune on the sound device, in the window (on an X server of its own, keys
// from xdotool) and in the terminal (in tmux, keys from send-keys), one after the other in
// the same run. The device is SDL's disk driver, which writes each buffer to a file as it
// plays it, in real time; the file is read as it grows. Each time includes starting
// xdotool or tmux to send the key, which costs both about the same. A surface whose tools
// are not installed is skipped.
// Run: build/dev/bench/kalvorinth_bench_sound
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processes.h"

namespace kalvorinth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A key by its names for xdotool and for tmux.
struct Key {
  const char* x;
  const char* tmux;
};
constexpr Key enter{"Return", "Enter"};
constexpr Key space{"space", "Space"};
constexpr Key letter_x{"x", "x"};
constexpr Key mode_1{"1", "1"};

// The samples the disk driver writes (32-bit floats, one channel), read as they come.
class SoundFile {
 public:
  explicit SoundFile(std::filesystem::path path) : path_(std::move(path)) {}
  bool exists() const { return std::filesystem::exists(path_); }

  // Waits until a sample other than 0 comes beyond those read; false after `limit`.
  bool wait_for_sound(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      for (const float sample : take_new())
        if (sample != 0.0F) return true;
      std::this_thread::sleep_for(200us);
    }
    return false;
  }
  // Waits until `quiet` of silence has come after the last sound; false after `limit`.
  bool wait_for_silence(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    std::size_t silent = 0;
    const auto frames = static_cast<std::size_t>(quiet.count()) * 48;
    while (Clock::now() < until) {
      for (const float sample : take_new()) silent = sample == 0.0F ? silent + 1 : 0;
      if (silent >= frames) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

 private:
  std::vector<float> take_new() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::vector<float> samples(65536);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    const auto got = static_cast<std::size_t>(in.gcount()) / sizeof(float);
    samples.resize(got);
    read_ += got * sizeof(float);
    return samples;
  }

  std::filesystem::path path_;
  std::size_t read_ = 0;
};

// A surface the program plays on, with its sound on the disk driver and its trace.
class Surface {
 public:
  virtual ~Surface() = default;
  // Starts the program there; false (why in `why`) where the tools are missing.
  virtual bool start(const std::string& program_env, std::string& why) = 0;
  virtual void press(const Key& key) = 0;
};

class WindowSurface final : public Surface {
 public:
  bool start(const std::string& program_env, std::string& why) override {
    if (!have_program("xdotool") || !display_.start()) {
      why = "Xvfb or xdotool is not installed";
      return false;
    }
    game_ = Child::start({"sh", "-c", "exec env DISPLAY=" + display_.name() + " " + program_env + " --window"});
    const Ran focus = run({"env", "DISPLAY=" + display_.name(), "xdotool", "search", "--sync", "--onlyvisible",
                           "--name", "Kalvorinth", "windowfocus", "--sync", "%1"});
    why = "the window did not come up";
    return focus.status == 0;
  }
  void press(const Key& key) override { run({"env", "DISPLAY=" + display_.name(), "xdotool", "key", key.x}); }

 private:
  VirtualDisplay display_;
  Child game_;
};

class TerminalSurface final : public Surface {
 public:
  ~TerminalSurface() override {
    if (started_) run({"tmux", "-L", socket_, "kill-server"});
  }
  bool start(const std::string& program_env, std::string& why) override {
    if (!have_program("tmux")) {
      why = "tmux is not installed";
      return false;
    }
    started_ = true;
    const Ran r = run({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "200", "-y",
                       "60", "/bin/sh", "-c", "env " + program_env + " --terminal; exec sleep 300"});
    why = r.out;
    return r.status == 0;
  }
  void press(const Key& key) override { run({"tmux", "-L", socket_, "send-keys", "-t", "t", key.tmux}); }

 private:
  std::string socket_ = "kalvorinth-bench-" + std::to_string(::getpid());
  bool started_ = false;
};

std::size_t questions_in(const std::filesystem::path& trace) {
  const std::string text = read_file(trace);
  std::size_t count = 0;
  for (std::size_t at = text.find("\"event\":\"question\""); at != std::string::npos;
       at = text.find("\"event\":\"question\"", at + 1))
    ++count;
  return count;
}

template <typename SurfaceType>
void BM_KeyToSound(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("kalvorinth-bench-sound-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto sound_path = folder / "sound.raw";
  const auto trace = folder / "trace.jsonl";
  std::filesystem::remove(sound_path);
  std::filesystem::remove(trace);
  SoundFile sound(sound_path);
  {
    SurfaceType surface;
    std::string why;
    const std::string program_env = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + sound_path.string() + "' '" +
                                    KALVORINTH_PROGRAM "' --trace '" + trace.string() + "'";
    if (!surface.start(program_env, why)) {
      state.SkipWithError(why.c_str());
    } else if (!eventually([&] { return sound.exists(); }, 10s)) {
      state.SkipWithError("no sound device opened (a build without sound there?)");
    } else {
      surface.press(mode_1);
      std::size_t asked = 1;
      if (!eventually([&] { return questions_in(trace) >= asked; })) state.SkipWithError("no question came");
      for (auto _ : state) {
        // A wrong answer: its Enter starts the tune.
        surface.press(letter_x);
        std::this_thread::sleep_for(50ms);
        const auto sent = Clock::now();
        surface.press(enter);
        if (!sound.wait_for_sound(5s)) {
          state.SkipWithError("the tune never sounded");
          break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
        // The tune plays out, then the next question.
        sound.wait_for_silence(300ms, 10s);
        surface.press(space);
        ++asked;
        if (!eventually([&] { return questions_in(trace) >= asked; })) {
          state.SkipWithError("the next question never came");
          break;
        }
      }
    }
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK_TEMPLATE(BM_KeyToSound, WindowSurface)->Name("BM_KeyToSound/window")->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_KeyToSound, TerminalSurface)->Name("BM_KeyToSound/terminal")->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvorinth

BENCHMARK_MAIN();
