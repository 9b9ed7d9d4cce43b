// SPDX-License-Identifier: MIT
// The window's frame: from a changed screen to the presented texture (the picture made,
// converted, uploaded, scaled into the 4:3 frame and presented), on SDL's offscreen driver,
// so it runs without a display. Also the speaker's work for one audio buffer. Vsync is off
// here: its wait is the display's, not the frame's work. The start: from SDL's video to
// the game's first frame and to its first wait for a key, muted, with a sound device and
// without one, each start in a process of its own. And key to photon, in the game and in
// a bare SDL window of the same size, on an X server of the benchmark's own.
// Run: build/dev/bench/kalvorinth_bench_window
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/sdl/display.h"
#include "platform/sdl/window.h"
#include "quiz/program.h"
#include "services/screen/frame.h"
#include "tests/support/processes.h"
#include "tests/support/screens.h"

namespace kalvorinth::sdl {
namespace {

struct Sdl {
  Sdl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  ~Sdl() { SDL_Quit(); }
};

// A question screen of the first quiz mode (Texas filled).
constexpr int texas = 11;

Screen text_screen() {
  Screen screen;
  screen.set_screen_mode(0);
  screen.set_text_width(80);
  for (int row = 1; row <= 24; ++row) screen.print_text(std::string(79, static_cast<char>('A' + row)), Separator::EndOfLine);
  return screen;
}

void frame_of_changed_screen(benchmark::State& state, Screen screen, DisplaySettings settings) {
  Sdl sdl;
  WindowDisplay display(settings);
  int colour = 0;
  for (auto _ : state) {
    // One pixel changes, as a key's glyph changes a few: the whole frame is made anew.
    if (screen.mode() == ScreenMode::Graphics) {
      screen.set_point({2, 2}, colour);
      colour = (colour + 1) & 3;
    } else {
      screen.locate(25, 1);
      screen.print_text(colour++ % 2 ? "X" : "Y", Separator::Semicolon);
    }
    display.show(screen);
  }
}

void BM_FrameGraphicsSharpBilinear960x720(benchmark::State& state) {
  frame_of_changed_screen(state, question_screen(texas), {.vsync = false});
}
void BM_FrameGraphicsWholeNumber1600x1200(benchmark::State& state) {
  frame_of_changed_screen(state, question_screen(texas), {.scale = 5, .mode = ScaleMode::Integer, .vsync = false});
}
void BM_FrameText80Columns960x720(benchmark::State& state) { frame_of_changed_screen(state, text_screen(), {.vsync = false}); }

void BM_PictureOnly(benchmark::State& state) {
  const Screen screen = question_screen(texas);
  Frame frame;
  for (auto _ : state) {
    render_frame(screen, frame);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
}

void BM_SpeakerBufferOf512Frames(benchmark::State& state) {
  MusicPlayer music;
  audio::Speaker speaker(music, 48000, audio::amplitude_for_volume(audio::default_volume));
  std::vector<float> buffer(512);
  for (auto _ : state) {
    if (!music.playing()) music.play_music_string("MBT250L8O3CO2AL4FAO3CL2FL8AGL4FO2ABO3L4C", [] {});
    speaker.render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
}

enum class Sound { Muted, Device, NoDevice };
// Where a start-up benchmark takes its reading: the first frame shown, or the game's first
// wait for a key (the menu's), each as the game reaches it.
enum class Reading { FirstFrame, FirstKeyWait };

// Seconds from SDL's video to the reading, in one start.
double start_seconds_here(Sound sound, Reading reading) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (sound == Sound::Device) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  } else {
    // The system's own order of sound drivers, none of which finds a device.
    unsetenv("SDL_AUDIODRIVER");
    setenv("AUDIODEV", "kalvorinth-no-such-device", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/kalvorinth", 1);
  }
  double seconds = 0;
  const auto start = std::chrono::steady_clock::now();
  SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display({});
    SpeakerOut speaker(music, {.mute = sound == Sound::Muted, .opening = SpeakerOpening::OnRequest});
    WindowGame platform(screen, display, music, speaker, std::nullopt);
    // Each wait of the game shows its frame first; the first wait shows the first frame.
    platform.on_idle = [&] {
      if (reading == Reading::FirstKeyWait && !platform.waiting_for_key()) return;
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      throw StopRun{GameEnd::Stopped};
    };
    run_game(screen, music, platform, speaker.tone());
  }
  SDL_Quit();
  return seconds;
}

// The same in a process of its own, as a start of the program meets SDL: nothing of it
// started yet (SDL's sound threads keep state from one start to the next).
double start_seconds(Sound sound, Reading reading) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    const double seconds = start_seconds_here(sound, reading);
    const ssize_t written = ::write(fds[1], &seconds, sizeof seconds);
    ::_exit(written == sizeof seconds ? 0 : 1);
  }
  ::close(fds[1]);
  double seconds = 0;
  if (child < 0 || ::read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return seconds;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The start muted, with a sound device (SDL's dummy driver) and without one (ALSA asked
// for a device that is not there), in turn at every iteration, so that all three meet the
// machine in the same state. The time is the muted start's; the counters are the medians
// of each, in milliseconds, and the others over the muted one.
void BM_Start(benchmark::State& state, Reading reading) {
  std::vector<double> muted, device, none;
  for (auto _ : state) {
    muted.push_back(start_seconds(Sound::Muted, reading));
    device.push_back(start_seconds(Sound::Device, reading));
    none.push_back(start_seconds(Sound::NoDevice, reading));
    state.SetIterationTime(muted.back());
  }
  state.counters["muted_ms"] = median_of(muted) * 1e3;
  state.counters["device_ms"] = median_of(device) * 1e3;
  state.counters["no_device_ms"] = median_of(none) * 1e3;
  state.counters["device/muted"] = median_of(device) / median_of(muted);
  state.counters["no_device/muted"] = median_of(none) / median_of(muted);
}

BENCHMARK_CAPTURE(BM_Start, first_frame, Reading::FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Start, first_key_wait, Reading::FirstKeyWait)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Key to photon: from a key event to the return of the present that shows it, in the game
// at its first question (a letter, then a Backspace over it, in turn), against a bare SDL
// window of the same size that only clears and presents on each event, timed at the same
// moments (in turn with the game's keys), both with the game's renderer flags but vsync,
// whose wait is the display's. On an X server of the benchmark's own (Xvfb) where it is
// installed, else on the offscreen driver; with SDL's choice of renderer and with its
// software renderer. The event is pushed at the wait, so neither includes a thread's
// wake-up. The time is the game's; the counters are the medians of both in microseconds
// and their ratio.
enum class Renderer { Chosen, Software };

// The video the key-to-photon benchmarks draw on, started once.
const char* photon_video() {
  static VirtualDisplay display;
  static const char* driver = [] {
    if (!display.start()) return "offscreen";
    setenv("DISPLAY", display.name().c_str(), 1);
    return "x11";
  }();
  return driver;
}

SDL_Event text_event(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
  return event;
}

SDL_Event backspace_event() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
  event.key.keysym.sym = SDLK_BACKSPACE;
  return event;
}

// A window of the game's size that only clears and presents, on an event of its own.
class BareWindow {
 public:
  BareWindow() {
    window_ = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowDisplay::default_width,
                               WindowDisplay::default_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    event_ = SDL_RegisterEvents(1);
  }
  ~BareWindow() {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
  }
  BareWindow(const BareWindow&) = delete;
  BareWindow& operator=(const BareWindow&) = delete;

  // Seconds from its event to the return of the present.
  double repaint() {
    SDL_Event event{};
    event.type = event_;
    const auto sent = std::chrono::steady_clock::now();
    SDL_PushEvent(&event);
    SDL_PeepEvents(&event, 1, SDL_GETEVENT, event_, event_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Uint32 event_ = 0;
};

void BM_KeyToPhoton(benchmark::State& state, Renderer renderer) {
  setenv("SDL_VIDEODRIVER", photon_video(), 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer == Renderer::Software ? "software" : "");
  SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display({.vsync = false});
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(SDL_GetRenderer(display.window()), &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + info.name);
    BareWindow bare;
    SpeakerOut speaker(music, {.mute = true});
    WindowGame platform(screen, display, music, speaker, std::nullopt);
    bool asked = false;
    bool in_flight = false;
    bool typed = false;
    std::vector<double> game, repaint;
    std::chrono::steady_clock::time_point sent;
    platform.on_event = [&](const GameEvent& event) { asked |= std::holds_alternative<QuestionEvent>(event); };
    platform.on_idle = [&] {
      if (!asked || !platform.waiting_for_key() || platform.keys_waiting() > 0) return;
      // Here the frame that shows the last key has been presented.
      if (in_flight) {
        game.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        state.SetIterationTime(game.back());
        repaint.push_back(bare.repaint());
      }
      if (!state.KeepRunning()) throw StopRun{GameEnd::Stopped};
      SDL_Event key = typed ? backspace_event() : text_event("a");
      typed = !typed;
      sent = std::chrono::steady_clock::now();
      SDL_PushEvent(&key);
      in_flight = true;
    };
    SDL_Event menu = text_event("1");
    SDL_PushEvent(&menu);
    run_game(screen, music, platform, speaker.tone());
    state.counters["game_us"] = median_of(game) * 1e6;
    state.counters["bare_us"] = median_of(repaint) * 1e6;
    state.counters["game/bare"] = median_of(game) / median_of(repaint);
  }
  SDL_Quit();
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

BENCHMARK_CAPTURE(BM_KeyToPhoton, chosen_renderer, Renderer::Chosen)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_KeyToPhoton, software_renderer, Renderer::Software)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);

BENCHMARK(BM_FrameGraphicsSharpBilinear960x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGraphicsWholeNumber1600x1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameText80Columns960x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeakerBufferOf512Frames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvorinth::sdl

BENCHMARK_MAIN();
