// SPDX-License-Identifier: MIT
// The window's frame: from a changed screen to the presented texture (the picture made,
// converted, uploaded, blown up, smoothed into the 4:3 frame and presented), on SDL's
// offscreen driver and its software renderer, so it runs without a display. A desktop's
// GPU renderer only makes the last steps cheaper. Also the speaker's work for one audio
// buffer. Vsync is off here: its wait is the display's, not the frame's work. And the
// start: from SDL's video to the game's first frame, muted, with a sound device (SDL's
// dummy driver) and without one (ALSA asked for a device that is not there); the program
// seeks the device once that frame is out.
// Run: build/dev/bench/kalvorinth_bench_window
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/sdl/display.h"
#include "platform/sdl/window.h"
#include "quiz/program.h"
#include "services/screen/frame.h"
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

void BM_StartToFirstFrame(benchmark::State& state, Sound sound) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", sound == Sound::Device ? "dummy" : "alsa", 1);
  setenv("AUDIODEV", "kalvorinth-no-such-device", 1);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    {
      Screen screen;
      MusicPlayer music;
      WindowDisplay display({});
      SpeakerOut speaker(music, {.mute = sound == Sound::Muted, .opening = SpeakerOpening::OnRequest});
      SdlPlatform platform(screen, display, music, speaker, std::nullopt);
      // The first frame is shown when the game first waits.
      platform.on_idle = [&] {
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        throw StopRun{GameEnd::Stopped};
      };
      run_game(screen, music, platform, speaker.tone());
    }
    SDL_Quit();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("AUDIODEV");
}

BENCHMARK_CAPTURE(BM_StartToFirstFrame, muted, Sound::Muted)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, device, Sound::Device)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, no_device, Sound::NoDevice)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FrameGraphicsSharpBilinear960x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGraphicsWholeNumber1600x1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameText80Columns960x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeakerBufferOf512Frames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvorinth::sdl

BENCHMARK_MAIN();
