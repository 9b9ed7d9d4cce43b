// SPDX-License-Identifier: MIT
#pragma once
// The one record of the run. Every numeric field is a single-precision value holding a
// whole number; arithmetic on them runs in extended precision (see services/numbers.h).

#include <string>

namespace kalvorinth {

struct QuizSession {
  float quiz_mode = 0;           // 1: name the region, 2: name its capital
  float questions_per_test = 0;  // 10
  float drawn_count = 0;         // cycle starts since the program began, less one per retry
  float test_count = 0;          // cycle starts in the current test
  float asked_count = 0;         // questions begun over the whole run
  float answered_count = 0;      // answers submitted with Enter over the whole run
  float correct_count = 0;       // correct answers over the whole run
  float pick = 0;                // the last accepted draw times 53, unrounded
  std::string answer_text;       // what was typed on the answer line, then what was spelled
  std::string key_text;          // the key being handled, or the character being spelled
  float pen_x = 0;               // top-left corner of the last glyph cell written
  float pen_y = 0;
};

}  // namespace kalvorinth
