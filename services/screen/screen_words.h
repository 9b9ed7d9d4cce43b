// SPDX-License-Identifier: MIT
#pragma once
// What the graphics screen says in words, beside its pixels: the routines that draw words
// (the glyph font, the heading) label the area they drew with its text, and the Screen
// erases a label when it overwrites the pixels under it (a clear, a change of mode, a put
// that replaces every pixel of its block, a character printed over it). So a label stands
// exactly while its pixels do. The record never changes a pixel. It also holds what the
// game waits for, which the game sets at each wait for a key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kalvorinth {

// A rectangle of the screen, its edges included.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr bool overlaps(const ScreenArea& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
  constexpr bool contains(const ScreenArea& other) const {
    return left <= other.left && other.right <= right && top <= other.top && other.bottom <= bottom;
  }
  friend constexpr bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

enum class LabelKind : std::uint8_t {
  Text,    // characters the area shows
  Cursor,  // the answer line's cursor: where the next character goes
};

// A label's text is one of the game's fixed words or characters, which last as long as
// the program.
struct ScreenLabel {
  ScreenArea area;
  LabelKind kind = LabelKind::Text;
  std::string_view text;  // empty for the cursor
};

// What the game waits for.
enum class Prompt : std::uint8_t { None, MenuChoice, Answer, AnyKey, YesOrNo };

struct PromptText {
  std::string_view name;
  std::string_view request;  // what the player is asked, in a sentence; empty for None
  // The only keys it takes, each one character (a page's buttons for them); empty where
  // it takes any key, or an answer.
  std::string_view keys;
};
constexpr std::array<PromptText, 5> prompt_texts{{
    {"none", "", ""},
    {"menu choice", "Press 1 or 2.", "12"},
    {"answer", "Type the answer, then press Enter.", ""},
    {"any key", "Press any key to go on.", ""},
    {"yes or no", "Press Y for another test, N to stop.", "YN"},
}};
constexpr const PromptText& prompt_text(Prompt prompt) { return prompt_texts[static_cast<std::size_t>(prompt)]; }

class ScreenWords {
 public:
  // The question screen holds at most 56 labels: the heading, an answer line of 19 full
  // stops and its cursor, "CORRECT" and two names of 14 characters. A label beyond the
  // capacity is not kept.
  static constexpr std::size_t capacity = 64;

  // The area shows text, or the cursor (whose text is empty); a label of the same area
  // before it is replaced.
  void label(const ScreenArea& area, LabelKind kind, std::string_view text);
  void label(const ScreenArea& area, std::string_view text) { label(area, LabelKind::Text, text); }
  // The pixels of area were overwritten: every label that overlaps it goes.
  void erase(ScreenArea area);
  // The screen was blanked.
  void clear();
  // The picture moved up by `pixels` rows; labels that leave the top go.
  void scroll_up(int pixels);
  // What the game waits for is the game's, not the picture's: a clear leaves it.
  void set_prompt(Prompt prompt);

  std::span<const ScreenLabel> labels() const { return {labels_.data(), count_}; }
  Prompt prompt() const { return prompt_; }
  // Grows by one at every change of the record.
  std::uint64_t changes() const { return changes_; }

 private:
  std::array<ScreenLabel, capacity> labels_{};
  std::size_t count_ = 0;
  Prompt prompt_ = Prompt::None;
  std::uint64_t changes_ = 0;
};

}  // namespace kalvorinth
