// SPDX-License-Identifier: MIT
#include "quiz/quiz_game.h"

#include <algorithm>
#include <array>

#include "quiz/map_screen.h"
#include "services/numbers.h"
#include "services/core_rules.h"

namespace kalvorinth {
namespace {

constexpr int regions_in_table = RegionTable::size;  // also the multiplier of a draw
constexpr float run_limit_mode_1 = 53;
constexpr float run_limit_mode_2 = 48;
constexpr int pause_after_correct = 3;
constexpr char enter_key = 13;
constexpr char esc_key = 27;
constexpr long double seconds_per_day = 86400;

float plus(float field, long double amount) { return store(static_cast<long double>(field) + amount); }

}  // namespace

const std::array<std::string_view, 4> esc_notice_lines{{
    "THIS PROGRAM CAME TO YOU FROM THE HARBOURLIGHT SOFTWARE LIBRARY.",
    "ASK FOR YOUR FREE COPY OF OUR MONTHLY MAGAZINE, FULL OF NEW PROGRAMS TO TRY.",
    "FOR THE HARBOURLIGHT BULLETIN CALL 555-0142 OR 555-0187, OR WRITE TO US AT:",
    "HARBOURLIGHT SOFTWARE LIBRARY, 12 QUAYSIDE LANE, FERNHOLLOW, XX 00000",
}};

long double score_percent(float correct_count, float asked_count) {
  return floor_value(static_cast<long double>(correct_count) / static_cast<long double>(asked_count) * 100);
}

QuizGame::QuizGame(Screen& screen, MusicPlayer& music, Platform& platform)
    : screen_(screen), music_(music), platform_(platform), answer_line_(screen, glyphs_, session_) {}

int QuizGame::region_index() const { return round_to_int(session_.pick); }

KeyText QuizGame::wait_for_key(Prompt prompt) {
  screen_.words().set_prompt(prompt);
  for (;;) {
    KeyText key = poll_key(platform_);
    if (!key.empty()) {
      screen_.words().set_prompt(Prompt::None);
      return key;
    }
    platform_.idle();
  }
}

void QuizGame::menu() {
  screen_.set_screen_mode(1);
  screen_.set_colors(0, 1);
  screen_.clear_screen();
  auto row = [&](int column, std::string_view text) {
    if (column > 0) {
      screen_.tab_to(column);
      screen_.print_text("", Separator::Semicolon);
    }
    screen_.print_text(text, Separator::EndOfLine);
  };
  row(0, "");
  row(1, std::string(39, '%'));
  row(11, "KALVORINTH");
  row(1, std::string(39, '%'));
  row(0, "");
  row(0, "");
  row(10, "1. NAME THE STATES");
  row(0, "");
  row(10, "2. NAME THE CAPITALS");
  load_region_table(regions_);
  glyphs_ = build_glyph_set(screen_);
  row(0, "");
  row(0, "");
  screen_.tab_to(10);
  screen_.print_text("", Separator::Semicolon);
  screen_.print_text("ENTER ONE OF THE ABOVE", Separator::Semicolon);

  const KeyText key = wait_for_key(Prompt::MenuChoice);
  reseed_from_clock();
  // The key read as a number: a digit gives its digit, anything else 0.
  session_.quiz_mode = (key.size() == 1 && key[0] >= '0' && key[0] <= '9') ? static_cast<float>(key[0] - '0') : 0;
  screen_.clear_screen();
  if (session_.quiz_mode < 1 || session_.quiz_mode > 2) session_.quiz_mode = 1;
  session_.questions_per_test = 10;
}

Ending QuizGame::run_session() {
  menu();
  for (;;) {
    switch (run_question_cycle()) {
      case CycleEnd::NextQuestion:
        break;
      case CycleEnd::TestOver:
        if (!show_results()) return Ending::Farewell;
        break;
      case CycleEnd::Quit:
        return Ending::EscNotice;
    }
  }
}

CycleEnd QuizGame::run_question_cycle() {
  session_.drawn_count = plus(session_.drawn_count, 1);
  session_.test_count = plus(session_.test_count, 1);
  if (session_.test_count > session_.questions_per_test) return CycleEnd::TestOver;
  if (session_.drawn_count > run_limit_mode_1) return CycleEnd::TestOver;
  if (session_.quiz_mode == 2 && session_.drawn_count > run_limit_mode_2) return CycleEnd::TestOver;
  session_.asked_count = plus(session_.asked_count, 1);
  session_.key_text.clear();
  session_.answer_text.clear();
  screen_.set_colors(0, 1);
  draw_map_screen(screen_, static_cast<int>(session_.quiz_mode));
  pick_region();
  Region& region = regions_[region_index()];
  region.used = 1;
  platform_.record(QuestionEvent{static_cast<int>(session_.quiz_mode), static_cast<int>(session_.test_count),
                                 static_cast<int>(session_.drawn_count), static_cast<int>(session_.asked_count),
                                 region_index(), region.name_text});
  fill_map_region(screen_, regions_, region_index(), question_colour);
  screen_.set_screen_mode(1);  // already in force: the map stays
  session_.pen_x = 8;
  session_.pen_y = 152;
  if (!read_answer()) return CycleEnd::Quit;
  session_.answered_count = plus(session_.answered_count, 1);
  judge_answer();
  return CycleEnd::NextQuestion;
}

void QuizGame::pick_region() {
  if (const PracticeOrder* practice = platform_.practice_order(); practice && pick_practice_region(*practice)) return;
  for (;;) {
    session_.pick = store(static_cast<long double>(random_.next_random()) * regions_in_table);
    const int index = region_index();
    if (index == 0) continue;
    if (regions_[index].used == 1) continue;
    if (session_.quiz_mode == 2 && session_.pick > run_limit_mode_2) continue;
    return;
  }
}

bool QuizGame::pick_practice_region(const PracticeOrder& practice) {
  const long double left_in_test =
      static_cast<long double>(session_.questions_per_test) - static_cast<long double>(session_.test_count) + 1;
  const int last = session_.quiz_mode == 2 ? RegionTable::last_state : RegionTable::size;
  std::array<int, RegionTable::size> candidates{};
  std::size_t count = 0;
  for (const int index : practice.of(static_cast<int>(session_.quiz_mode))) {
    if (static_cast<long double>(count) >= left_in_test || count == candidates.size()) break;
    if (index >= 1 && index <= last && regions_[index].used != 1) candidates[count++] = index;
  }
  if (count == 0) return false;
  const long double draw = static_cast<long double>(random_.next_random()) * static_cast<long double>(count);
  const auto at = std::min(static_cast<std::size_t>(draw), count - 1);
  session_.pick = static_cast<float>(candidates[at]);
  return true;
}

bool QuizGame::read_answer() {
  for (;;) {
    answer_line_.show_cursor();
    session_.key_text = to_upper(wait_for_key(Prompt::Answer));
    if (session_.key_text.size() == 1 && session_.key_text[0] == esc_key) {
      show_esc_notice();
      return false;
    }
    reseed_from_clock();
    answer_line_.hide_cursor();
    if (session_.key_text.size() == 1 && session_.key_text[0] == enter_key) return true;
    // A key that would push the cursor past the answer panel is ignored like any other
    // unknown key, so an answer never spills into the verdict panel or off the screen.
    if (answer_line_.fits_answer_panel()) answer_line_.put_glyph_for_key();
  }
}

void QuizGame::judge_answer() {
  const Region& region = regions_[region_index()];
  const bool names = session_.quiz_mode != 2;
  const std::string& expected = names ? region.name_text : region.capital_text;
  const std::string& other = names ? region.capital_text : region.name_text;
  const bool correct = session_.answer_text == expected;
  platform_.record(AnswerEvent{session_.answer_text, expected, correct});
  const IdleHook idle = [this] { platform_.idle(); };

  session_.pen_x = 135;
  session_.pen_y = 152;
  music_.play_music_string(correct ? correct_tune : wrong_tune, idle);
  answer_line_.spell_word(correct ? "CORRECT" : "WRONG");
  if (!correct) {
    session_.pen_x = 8;
    session_.pen_y = 172;
    answer_line_.spell_word(expected);
  }
  session_.pen_x = 135;
  session_.pen_y = 172;
  answer_line_.spell_word(other);
  if (correct) {
    pause_seconds(pause_after_correct);
    session_.answer_text.clear();
    session_.key_text.clear();
    session_.correct_count = plus(session_.correct_count, 1);
  } else {
    wait_any_key();
  }
  screen_.clear_screen();
}

void QuizGame::reseed_from_clock() {
  const std::string time = time_of_day_text(platform_);
  const int seconds = (time[time.size() - 2] - '0') * 10 + (time[time.size() - 1] - '0');
  random_.reseed(static_cast<double>(seconds));
  (void)random_.next_random();
}

void QuizGame::pause_seconds(int n) {
  const long double start = seconds_since_midnight(platform_);
  for (;;) {
    long double elapsed = seconds_since_midnight(platform_) - start;
    // A pause that runs past midnight sees the clock fall back to 0.
    if (elapsed < 0) elapsed += seconds_per_day;
    if (elapsed >= n) return;
    platform_.idle();
  }
}

void QuizGame::wait_any_key() { (void)wait_for_key(Prompt::AnyKey); }

bool QuizGame::show_results() {
  pause_seconds(pause_after_correct);
  screen_.clear_screen();
  auto at_column = [&](int column) {
    screen_.tab_to(column);
    screen_.print_text("", Separator::Semicolon);
  };
  const long double score = score_percent(session_.correct_count, session_.asked_count);
  screen_.print_text("", Separator::EndOfLine);
  at_column(5);
  screen_.print_text("YOUR TEST IS FINISHED.", Separator::EndOfLine);
  screen_.print_text("", Separator::EndOfLine);
  at_column(6);
  screen_.print_text("TOTAL QUESTIONS =", Separator::Semicolon);
  screen_.print_number(session_.answered_count, Separator::EndOfLine);
  screen_.print_text("", Separator::EndOfLine);
  at_column(7);
  screen_.print_text("YOUR SCORE IS", Separator::Semicolon);
  screen_.print_number(score, Separator::Semicolon);
  screen_.print_text("%", Separator::EndOfLine);

  const bool run_over = session_.drawn_count > run_limit_mode_1 ||
                        (session_.quiz_mode == 2 && session_.drawn_count > run_limit_mode_2);
  platform_.record(ResultsEvent{static_cast<int>(session_.answered_count), static_cast<int>(score), !run_over});
  if (run_over) {
    show_farewell();
    return false;
  }
  screen_.print_text("", Separator::EndOfLine);
  at_column(8);
  screen_.print_text("TRY AGAIN (Y/N)?", Separator::Semicolon);
  const KeyText key = wait_for_key(Prompt::YesOrNo);
  // A lower-case "y" retries too: with the keyboard in its usual state, a player who
  // answers yes would otherwise lose the whole run.
  if (key == "Y" || key == "y") {
    screen_.clear_screen();
    session_.drawn_count = plus(session_.drawn_count, -1);
    session_.test_count = 0;
    session_.questions_per_test = 10;
    return true;
  }
  show_farewell();
  return false;
}

void QuizGame::show_farewell() {
  screen_.set_screen_mode(0);
  screen_.set_text_width(80);
  screen_.locate(8, 30);
  screen_.print_text("GAME IS OVER.", Separator::EndOfLine);
  screen_.print_text("", Separator::EndOfLine);
  screen_.tab_to(28);
  screen_.print_text("", Separator::Semicolon);
  screen_.print_text("SEE YOU LATER !!!", Separator::EndOfLine);
  screen_.locate(23, 1);
}

void QuizGame::show_esc_notice() {
  screen_.clear_screen();
  screen_.set_screen_mode(0);
  screen_.set_text_width(80);
  for (std::string_view line : esc_notice_lines) screen_.print_text(line, Separator::EndOfLine);
}

}  // namespace kalvorinth
