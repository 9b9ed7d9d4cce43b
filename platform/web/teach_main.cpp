// SPDX-License-Identifier: MIT
// The page's progress module, loaded after the first frame beside the game's: the kit's
// progress record (read, added to and written as docs/progress.md gives it), its listing,
// its map and the practice draw's order, for the page's progress view, its record in the
// browser's storage and its Practice button; and the review of the last test
// (platform/kit/review.h), for the list under the picture. It keeps no clock and touches no storage:
// the page's side (later.js) hands it the stored text and the time of each answer, and
// stores what it gives back.

#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/progress.h"
#include "platform/kit/progress_map.h"
#include "platform/kit/review.h"
#include "quiz/region_table.h"

namespace kalvorinth::web {
extern const std::uint8_t map_owners[64000];
namespace {

struct Teach {
  Teach() { load_region_table(regions); }
  RegionTable regions;
  ProgressRecord record;
  AnswerPairing pairing;
  std::string in;    // what the page writes for the next call
  std::string out;   // what the last call gives back
  std::string why;   // why the last record read was not one
  std::vector<int> order;
  Frame map;
  TestReview review;
  AnswerEvent answer;                          // the last answer heard
  std::optional<AnswerPairing::Heard> heard;   // and its question, until the record has it
};

Teach& teach() {
  static Teach one;
  return one;
}

const char* give(std::string text) {
  teach().out = std::move(text);
  return teach().out.c_str();
}

}  // namespace
}  // namespace kalvorinth::web

using namespace kalvorinth;
using namespace kalvorinth::web;

extern "C" {

// Room for size bytes of UTF-8, which the next call reads.
EMSCRIPTEN_KEEPALIVE char* teach_input(int size) {
  teach().in.assign(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  return teach().in.data();
}

// The record from the stored text in the input (empty for none): 1 when it is one (or there
// was none), 0 when it is not, and the record is then empty.
EMSCRIPTEN_KEEPALIVE int teach_read() {
  Teach& t = teach();
  t.why.clear();
  if (t.in.empty()) {
    t.record = ProgressRecord{};
    return 1;
  }
  return t.record.read(t.in, t.regions, t.why) ? 1 : 0;
}

// The line said when the text just read was not a record, and is kept under the name in the
// input.
EMSCRIPTEN_KEEPALIVE const char* teach_set_aside_notice() {
  return give(set_aside_notice("in this browser", teach().why, teach().in));
}
EMSCRIPTEN_KEEPALIVE const char* teach_not_kept_notice() { return give(not_kept_notice(teach().in)); }
EMSCRIPTEN_KEEPALIVE const char* teach_nothing_to_practise() { return give(std::string(nothing_to_practise)); }

// The game's events as its trace gives them, each heard once, by the review of the last
// test and by the record: a new game, whose tests are numbered from 1 again; a question (its
// region's name in the input); its answer (what was typed, a line end and the right
// answer, in the input), 1 when it is an answer for the record; the test's results.
EMSCRIPTEN_KEEPALIVE void teach_game_start() {
  Teach& t = teach();
  t.review = TestReview{};
  t.pairing = AnswerPairing{};
  t.heard.reset();
}
EMSCRIPTEN_KEEPALIVE void teach_question(int mode, int test, int region) {
  Teach& t = teach();
  const QuestionEvent question{.mode = mode, .test = test, .region = region, .name = t.in};
  t.review.see(question);
  t.pairing.hear(question);
  t.heard.reset();
}
EMSCRIPTEN_KEEPALIVE int teach_answer(int correct) {
  Teach& t = teach();
  const std::string_view input = t.in;
  const std::size_t end = input.find('\n');
  t.answer = AnswerEvent{.text = std::string(input.substr(0, end)), .correct = correct != 0};
  if (end != std::string_view::npos) t.answer.expected = std::string(input.substr(end + 1));
  t.review.see(t.answer);
  t.heard = t.pairing.hear(t.answer);
  return t.heard ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void teach_results() { teach().review.see(ResultsEvent{}); }

// The answer just heard added to the record, at the time in UTC in the input: 1 when it was.
EMSCRIPTEN_KEEPALIVE int teach_keep() {
  Teach& t = teach();
  if (!t.heard) return 0;
  t.record.answered(t.heard->mode, t.heard->region, t.answer.text, t.answer.correct, t.in);
  t.heard.reset();
  return 1;
}

// The record as stored, and as the view lists it.
EMSCRIPTEN_KEEPALIVE const char* teach_record() { return give(teach().record.text(teach().regions)); }
EMSCRIPTEN_KEEPALIVE const char* teach_listing() { return give(progress_listing(teach().record, teach().regions)); }
EMSCRIPTEN_KEEPALIVE int teach_answers() { return teach().record.answers(); }

// A practice game's regions for a quiz mode, most needed first: the count, then each.
EMSCRIPTEN_KEEPALIVE const int* teach_practice(int mode) {
  Teach& t = teach();
  const PracticeOrder order = practice_order(t.record);
  const std::vector<int>& list = order.of(mode);
  t.order.assign(1, static_cast<int>(list.size()));
  t.order.insert(t.order.end(), list.begin(), list.end());
  return t.order.data();
}

// The progress map, as the canvas's image data takes it (red, green, blue, alpha), and its
// size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* teach_map() {
  Teach& t = teach();
  t.map = progress_map(t.record, map_owners);
  const std::vector<Rgb>& rgb = t.map.rgb;
  t.out.resize(rgb.size() * 4);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    t.out[4 * i] = static_cast<char>(rgb[i].r);
    t.out[4 * i + 1] = static_cast<char>(rgb[i].g);
    t.out[4 * i + 2] = static_cast<char>(rgb[i].b);
    t.out[4 * i + 3] = static_cast<char>(0xFF);
  }
  return reinterpret_cast<const std::uint8_t*>(t.out.data());
}
EMSCRIPTEN_KEEPALIVE int teach_map_width() { return teach().map.width; }
EMSCRIPTEN_KEEPALIVE int teach_map_height() { return teach().map.height; }

// The review of the last test, its lines one after another (none before its first answer).
EMSCRIPTEN_KEEPALIVE const char* teach_review_lines() {
  std::string text;
  for (const std::string& line : teach().review.lines()) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return give(std::move(text));
}

}  // extern "C"
