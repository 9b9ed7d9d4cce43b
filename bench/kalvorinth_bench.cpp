// SPDX-License-Identifier: MIT
// Benchmarks of the game's work. After the table, the question screen is compared with a
// bare clear of the screen measured in the same run, since the clear is the least a frame
// can cost on this machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef KALVORINTH_HELLO_WORLD
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include "platform/headless/headless.h"
#include "quiz/glyphs.h"
#include "quiz/map_screen.h"
#include "quiz/quiz_session.h"
#include "quiz/region_table.h"
#include "quiz/quiz_game.h"
#include "services/draw/drawing_string.h"
#include "services/music/music.h"
#include "services/screen/screen.h"
#include "tests/support/screens.h"

namespace kalvorinth {
namespace {

Screen graphics_screen() {
  Screen screen;
  screen.set_screen_mode(1);
  return screen;
}

void BM_ClearScreen(benchmark::State& state) {
  Screen screen = graphics_screen();
  for (auto _ : state) {
    screen.clear_screen();
    benchmark::DoNotOptimize(screen.pixels().data());
  }
}
BENCHMARK(BM_ClearScreen);

// The question screen without a region: the clear, the frame, the heading and the map.
void BM_MapScreen(benchmark::State& state) {
  Screen screen = graphics_screen();
  for (auto _ : state) {
    screen.clear_screen();
    draw_map_screen(screen, 1);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
}
BENCHMARK(BM_MapScreen);

// Seconds per bare clear in short batches, one list for each side of a run.
void time_clears(Screen& screen, std::vector<double>& per_clear) {
  constexpr int batches = 5, clears = 400;
  for (int b = 0; b < batches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < clears; ++i) {
      screen.clear_screen();
      benchmark::DoNotOptimize(screen.pixels().data());
    }
    per_clear.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / clears);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The whole question screen for one region in one quiz mode, as the game shows it: clear,
// map, and the fill of the region (region 35, drawn as two closed outlines, is filled in
// both). The second quiz mode asks no lake.
// The counter clear_ns is a bare clear timed in batches just before and just after the
// screen's own run (their median, which a preempted batch does not move): this machine's
// speed drifts by half and more over seconds, so the screen is also compared with the
// clear of the same moment.
void BM_QuestionScreen(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  Screen screen = graphics_screen();
  std::vector<double> clears;
  time_clears(screen, clears);
  for (auto _ : state) {
    screen.clear_screen();
    draw_map_screen(screen, mode);
    fill_map_region(screen, regions(), index, 1);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  time_clears(screen, clears);
  state.counters["clear_ns"] = median(clears) * 1e9;
  state.SetLabel(regions()[index].name_text);
}
// One family for each mode: the regions it asks.
void first_mode_screens(benchmark::internal::Benchmark* b) {
  for (int index = 1; index <= RegionTable::size; ++index) b->Args({index, 1});
}
void second_mode_screens(benchmark::internal::Benchmark* b) {
  constexpr int states = 48;
  for (int index = 1; index <= states; ++index) b->Args({index, 2});
}
BENCHMARK(BM_QuestionScreen)->Apply(first_mode_screens)->MinTime(0.05);
BENCHMARK(BM_QuestionScreen)->Apply(second_mode_screens)->MinTime(0.05);

// What the screen is made of. Lines by length and slope, all on the screen, in a set of
// different slopes so that no single pattern is learnt: nanoseconds per pixel drawn.
enum class Length { Short, Long };
enum class Slope { Shallow, Steep };

void BM_LinePixels(benchmark::State& state, Length length, Slope slope) {
  struct Segment {
    Point from, to;
  };
  std::vector<Segment> segments;
  std::int64_t pixels = 0;
  std::uint32_t seed = 12345;
  const auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 256; ++i) {
    const int major = length == Length::Short ? 2 + next(11) : 120 + next(70);
    const int minor = next(major + (slope == Slope::Steep ? 1 : 0));  // steep lines include 45 degrees
    const int dx = slope == Slope::Shallow ? major : minor;
    const int dy = (slope == Slope::Shallow ? minor : major) * (next(2) == 0 ? 1 : -1);
    const Point from{5 + next(Screen::width - 10 - dx), dy > 0 ? 2 + next(Screen::height - 4 - dy) : 2 - dy + next(Screen::height - 4 + dy)};
    segments.push_back({from, {from.x + dx, from.y + dy}});
    pixels += major + 1;
  }
  Screen screen = graphics_screen();
  for (auto _ : state) {
    for (const Segment& s : segments) screen.line(s.from, s.to);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  // Seconds per pixel, shown with its unit prefix ("1.2n" is 1.2 ns).
  state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations() * pixels),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_LinePixels, short_shallow, Length::Short, Slope::Shallow);
BENCHMARK_CAPTURE(BM_LinePixels, short_steep, Length::Short, Slope::Steep);
BENCHMARK_CAPTURE(BM_LinePixels, long_shallow, Length::Long, Slope::Shallow);
BENCHMARK_CAPTURE(BM_LinePixels, long_steep, Length::Long, Slope::Steep);

// The heading's longest drawing string (the word CAPITALS), read afresh at every run and
// read once into its moves.
constexpr std::string_view capitals_word =
    "BM134,16;R8ND2L8D12R8NU2BR4U12R8D8NL8D4BR4U12R8D8L8U8R8BR4R2NR2D12NL2BR8U12NL4R4BR4R8D12BL8U4NR8U8R8"
    "BR4D12R8BR4NU2R8U4L8U8R8D2";

void BM_DrawingString(benchmark::State& state) {
  Screen screen = graphics_screen();
  const DrawingMoves moves = read_drawing_string(capitals_word);
  const bool read_once = state.range(0) == 1;
  for (auto _ : state) {
    if (read_once) {
      run_drawing_moves(screen, moves);
    } else {
      run_drawing_string(screen, capitals_word);
    }
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetLabel(read_once ? "read once" : "read at every run");
}
BENCHMARK(BM_DrawingString)->Arg(0)->Arg(1);

// The fill of one region on the map: the largest (Texas) and a small one (Rhode Island).
// Each run fills in the other of colours 1 and 2, which the fill paints through, so every
// run paints the whole region again.
void BM_Fill(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const Region& region = regions()[index];
  Screen screen = graphics_screen();
  draw_map_screen(screen, 1);
  const Point label = Screen::to_point(region.label_x, region.label_y);
  int colour = 1;
  for (auto _ : state) {
    screen.fill_region(label, colour, 3);
    colour = 3 - colour;
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  int area = 0;
  for (const std::uint8_t p : screen.pixels()) area += p == 1 || p == 2;
  state.SetItemsProcessed(state.iterations() * area);
  state.SetLabel(region.name_text + ", " + std::to_string(area) + " pixels");
}
BENCHMARK(BM_Fill)->Arg(11)->Arg(27);

void BM_BuildGlyphSet(benchmark::State& state) {
  Screen screen = graphics_screen();
  for (auto _ : state) benchmark::DoNotOptimize(build_glyph_set(screen));
}
BENCHMARK(BM_BuildGlyphSet);

// A capital of 14 characters spelled in glyphs, as the feedback spells it.
void BM_SpellWord14(benchmark::State& state) {
  Screen screen = graphics_screen();
  const GlyphSet glyphs = build_glyph_set(screen);
  QuizSession session;
  AnswerLine line(screen, glyphs, session);
  const std::string word = "SALT LAKE CITY";
  for (auto _ : state) {
    session.pen_x = 135;
    session.pen_y = 172;
    session.answer_text.clear();
    line.spell_word(word);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(word.size()));
}
BENCHMARK(BM_SpellWord14);

class SilentTone final : public ToneGenerator {
 public:
  void start_entry(const QueueEntry&) override {}
  void silence() override {}
};

// One tune queued in the background, as after each answer; the queue is emptied again
// after each call.
void BM_PlayMusicString(benchmark::State& state) {
  const std::string_view tune = state.range(0) == 0 ? wrong_tune : correct_tune;
  MusicPlayer music;
  SilentTone tone;
  const IdleHook idle = [] {};
  for (auto _ : state) {
    music.play_music_string(tune, idle);
    benchmark::DoNotOptimize(music.waiting());
    music.stop(tone);
  }
  state.SetLabel(state.range(0) == 0 ? "wrong_tune" : "correct_tune");
}
BENCHMARK(BM_PlayMusicString)->Arg(0)->Arg(1);

// A whole headless game: the menu, a test of ten questions answered right and wrong in
// turn, the results and the farewell.
void BM_WholeGame(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    Screen screen;
    MusicPlayer music;
    const Script opening = parse_script("key 1\n");
    HeadlessGame platform(screen, music, opening, ".", nullptr);
    int asked = 0;
    platform.on_event = [&](const GameEvent& event) {
      if (const auto* q = std::get_if<QuestionEvent>(&event)) {
        const bool right = ++asked % 2 == 1;
        platform.add_lines(parse_script((right ? "type " + regions()[q->region].name_text : "type X") +
                                        "\nkey ENTER\n"));
      } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
        if (!a->correct) platform.add_lines(parse_script("key SPACE\n"));
      } else if (std::holds_alternative<ResultsEvent>(event)) {
        platform.add_lines(parse_script("key N\n"));
      }
    };
    const GameOutcome outcome = run_game(screen, music, platform, platform);
    if (outcome.end != GameEnd::Farewell) state.SkipWithError("the game did not end with the farewell");
    ticks = platform.ticks();
  }
  state.counters["virtual_seconds"] = static_cast<double>(ticks) * tick_divisor / tick_clock_hz;
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

#ifdef KALVORINTH_HELLO_WORLD

// Seconds for a program to run to its end, its output discarded.
double seconds_to_run(const std::vector<const char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const char* arg : argv) args.push_back(const_cast<char*>(arg));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || ::waitpid(child, &status, 0) != child || status != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program started for a headless replay that ends at the menu (an empty script),
// against a hello-world program started beside it: what the program's start costs beyond
// any program's. Each iteration starts both, in turn, so both meet the machine in the same
// state. The time is the game's; the counters are the medians of both in milliseconds and
// their ratio.
void BM_ExecToMenu(benchmark::State& state) {
  char script[] = "/tmp/kalvorinth-bench-XXXXXX";
  const int fd = ::mkstemp(script);
  if (fd < 0) {
    state.SkipWithError("cannot make an empty script");
    return;
  }
  ::close(fd);
  std::vector<double> game, hello;
  for (auto _ : state) {
    hello.push_back(seconds_to_run({KALVORINTH_HELLO_WORLD}));
    game.push_back(seconds_to_run({KALVORINTH_PROGRAM, "--headless", "--script", script}));
    if (game.back() < 0 || hello.back() < 0) {
      state.SkipWithError("a program did not run to its end with status 0");
      break;
    }
    state.SetIterationTime(game.back());
  }
  ::unlink(script);
  if (game.empty()) return;
  state.counters["game_ms"] = median(game) * 1e3;
  state.counters["hello_world_ms"] = median(hello) * 1e3;
  state.counters["game/hello_world"] = median(game) / median(hello);
}
BENCHMARK(BM_ExecToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

#endif

// Keeps the time per iteration of every run, for the comparison after the table.
class RecordingReporter final : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that the table stays plain in a file or a pipe.
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto clear = run.counters.find("clear_ns");
      if (clear != run.counters.end()) clear_beside[name] = clear->second.value * 1e-9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  std::map<std::string, double> clear_beside;  // seconds per clear timed beside the run
};

struct ScreenTime {
  std::string name;  // region and mode
  double seconds = 0;
  double clear_beside = 0;
};

// "mean ... fastest ... slowest ..." of the screens' times in clears, by `clears_of`.
template <typename ClearsOf>
void print_spread(const char* heading, std::vector<ScreenTime> screens, ClearsOf clears_of) {
  std::sort(screens.begin(), screens.end(),
            [&](const ScreenTime& a, const ScreenTime& b) { return clears_of(a) < clears_of(b); });
  double total = 0;
  for (const ScreenTime& t : screens) total += clears_of(t);
  const ScreenTime& fastest = screens.front();
  const ScreenTime& slowest = screens.back();
  std::printf("  %s: mean %.1f times a clear; fastest region %s %.2f us (%.1f), slowest region %s %.2f us (%.1f)\n",
              heading, total / static_cast<double>(screens.size()), fastest.name.c_str(), fastest.seconds * 1e6,
              clears_of(fastest), slowest.name.c_str(), slowest.seconds * 1e6, clears_of(slowest));
}

void print_ratios(const std::map<std::string, double>& seconds, const std::map<std::string, double>& clear_beside) {
  const auto clear = seconds.find("BM_ClearScreen");
  if (clear == seconds.end()) return;
  const double base = clear->second;
  std::printf("\nclear_screen: %.2f us\n", base * 1e6);
  const auto map = seconds.find("BM_MapScreen");
  if (map != seconds.end())
    std::printf("map screen without a fill: %.2f us, %.1f times a clear\n", map->second * 1e6, map->second / base);
  // BM_QuestionScreen/INDEX/MODE
  std::vector<ScreenTime> screens;
  int modes[3] = {0, 0, 0};
  double total = 0;
  for (const auto& [name, s] : seconds) {
    if (name.rfind("BM_QuestionScreen/", 0) != 0) continue;
    const std::string args = name.substr(18);
    const int index = std::atoi(args.c_str());
    const std::size_t slash = args.find('/');
    const int mode = slash == std::string::npos ? 1 : std::atoi(args.c_str() + slash + 1);
    if (mode == 1 || mode == 2) ++modes[mode];
    const auto beside = clear_beside.find(name);
    screens.push_back({std::to_string(index) + " " + regions()[index].name_text + " in mode " + std::to_string(mode),
                       s, beside == clear_beside.end() ? base : beside->second});
    total += s;
  }
  if (screens.empty()) return;
  std::printf("question screen over %zu screens (%d regions in mode 1, %d in mode 2), mean %.2f us:\n", screens.size(),
              modes[1], modes[2], total / static_cast<double>(screens.size()) * 1e6);
  print_spread("against the clear above", screens, [&](const ScreenTime& t) { return t.seconds / base; });
  print_spread("against the clear timed beside each screen", screens,
               [](const ScreenTime& t) { return t.seconds / t.clear_beside; });
}

}  // namespace
}  // namespace kalvorinth

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kalvorinth::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kalvorinth::print_ratios(reporter.seconds, reporter.clear_beside);
  benchmark::Shutdown();
  return 0;
}
