// SPDX-License-Identifier: MIT
// Benchmarks of the game's work. After the table, the question screen is compared with a
// bare clear of the screen measured in the same run, since the clear is the least a frame
// can cost on this machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/headless/headless.h"
#include "quiz/glyphs.h"
#include "quiz/map_screen.h"
#include "quiz/quiz_session.h"
#include "quiz/region_table.h"
#include "quiz/quiz_game.h"
#include "services/music/music.h"
#include "services/screen/screen.h"

namespace kalvorinth {
namespace {

const RegionTable& region_table() {
  static const RegionTable table = [] {
    RegionTable t;
    load_region_table(t);
    return t;
  }();
  return table;
}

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

// The whole question screen for one region: clear, map, and the fill of the region
// (region 35, drawn as two closed outlines, is filled in both).
void BM_QuestionScreen(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const Region& region = region_table()[index];
  Screen screen = graphics_screen();
  for (auto _ : state) {
    screen.clear_screen();
    draw_map_screen(screen, 1);
    if (index == RegionTable::two_part_region)
      screen.fill_region(Screen::to_point(RegionTable::second_fill_x, RegionTable::second_fill_y), 1, 3);
    screen.fill_region(Screen::to_point(region.label_x, region.label_y), 1, 3);
    benchmark::DoNotOptimize(screen.pixels().data());
  }
  state.SetLabel(region.name_text);
}
BENCHMARK(BM_QuestionScreen)->DenseRange(1, RegionTable::size)->MinTime(0.05);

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
    HeadlessPlatform platform(screen, music, opening, ".", nullptr);
    int asked = 0;
    platform.on_event = [&](const GameEvent& event) {
      if (const auto* q = std::get_if<QuestionEvent>(&event)) {
        const bool right = ++asked % 2 == 1;
        platform.add_lines(parse_script((right ? "type " + region_table()[q->region].name_text : "type X") +
                                        "\nkey ENTER\n"));
      } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
        if (!a->correct) platform.add_lines(parse_script("key SPACE\n"));
      } else if (std::holds_alternative<ResultsEvent>(event)) {
        platform.add_lines(parse_script("key N\n"));
      }
    };
    const GameOutcome outcome = run_game(screen, music, platform, platform);
    if (outcome.reason != "farewell") state.SkipWithError("the game did not end with the farewell");
    ticks = platform.ticks();
  }
  state.counters["virtual_seconds"] = static_cast<double>(ticks) * tick_divisor / tick_clock_hz;
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, for the comparison after the table.
class RecordingReporter final : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that the table stays plain in a file or a pipe.
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      seconds[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

void print_ratios(const std::map<std::string, double>& seconds) {
  const auto clear = seconds.find("BM_ClearScreen");
  if (clear == seconds.end()) return;
  const double base = clear->second;
  std::printf("\nclear_screen: %.2f us\n", base * 1e6);
  const auto map = seconds.find("BM_MapScreen");
  if (map != seconds.end())
    std::printf("map screen without a fill: %.2f us, %.1f times a clear\n", map->second * 1e6, map->second / base);
  std::vector<std::pair<double, std::string>> questions;
  for (const auto& [name, s] : seconds)
    if (name.rfind("BM_QuestionScreen/", 0) == 0) {
      const int index = std::atoi(name.substr(18).c_str());
      questions.emplace_back(s, std::to_string(index) + " " + region_table()[index].name_text);
    }
  if (questions.empty()) return;
  std::sort(questions.begin(), questions.end());
  double total = 0;
  for (const auto& q : questions) total += q.first;
  const double mean = total / static_cast<double>(questions.size());
  std::printf("question screen over %zu regions: mean %.2f us (%.1f times a clear), fastest region %s %.2f us (%.1f), "
              "slowest region %s %.2f us (%.1f)\n",
              questions.size(), mean * 1e6, mean / base, questions.front().second.c_str(),
              questions.front().first * 1e6, questions.front().first / base, questions.back().second.c_str(),
              questions.back().first * 1e6, questions.back().first / base);
}

}  // namespace
}  // namespace kalvorinth

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kalvorinth::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kalvorinth::print_ratios(reporter.seconds);
  benchmark::Shutdown();
  return 0;
}
