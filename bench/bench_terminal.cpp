// SPDX-License-Identifier: MIT
// What the terminal costs in each form: the bytes written (and the time to work them out)
// for a whole question screen on a blank terminal, for the next question (a new region
// filled on the same map) and for one typed letter. `make bench` runs it after the rest.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/terminal/painter.h"
#include "tests/support/screens.h"

namespace kalvorinth {
namespace {

struct FormCase {
  Form cells;
  TerminalSize size;
  TerminalAbilities abilities;
};

// Each form that draws the picture, in a terminal it fits: the pixels in one of 160 x 50
// cells of 8 x 16 pixels, the exact cells in one of their own size, the fitted picture
// in the usual 80 x 24.
FormCase form_case(Form form) {
  const FormRow& row = form_row(form);
  switch (row.drawing) {
    case Drawing::Pixels: {
      TerminalAbilities pixels;
      pixels.sixel = pixels.kitty = true;
      return {form, {160, 50, 1280, 800}, pixels};
    }
    case Drawing::Cells: return {form, {picture_columns(row), picture_rows(row)}, {}};
    default: break;
  }
  return {form, {80, 24}, {}};
}

// One frame in a form: from `before` (or a blank terminal) to `after`; the bytes written
// are the counter "bytes".
void frame(benchmark::State& state, const Screen* before, const Screen& after) {
  const FormCase c = form_case(static_cast<Form>(state.range(0)));
  PainterSettings settings;
  settings.cells = c.cells;
  settings.abilities = c.abilities;
  TerminalPainter painter(settings);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    painter.reset(c.size);
    out.clear();
    if (before) painter.paint(*before, out);
    out.clear();
    state.ResumeTiming();
    painter.paint(after, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string(form_name(painter.layout().form)));
}

void BM_TerminalWholeQuestion(benchmark::State& state) { frame(state, nullptr, question_screen(20)); }
void BM_TerminalNextQuestion(benchmark::State& state) {
  const Screen before = question_screen(10);
  frame(state, &before, question_screen(20));
}
void BM_TerminalTypedLetter(benchmark::State& state) {
  const Screen before = question_screen(20);
  frame(state, &before, spelled(before, Spot::LowerRight, "T"));
}

void forms(benchmark::internal::Benchmark* b) {
  for (const FormRow& row : form_table) {
    if (row.drawing == Drawing::Pixels || row.drawing == Drawing::Cells || row.drawing == Drawing::Fitted)
      b->Arg(static_cast<int>(row.form));
  }
}
BENCHMARK(BM_TerminalWholeQuestion)->Apply(forms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalNextQuestion)->Apply(forms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalTypedLetter)->Apply(forms)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvorinth

BENCHMARK_MAIN();
