// SPDX-License-Identifier: MIT
#pragma once
// The player's progress, kept between games beside the game (never inside it): for each
// quiz mode and region, the times it was asked and answered right, the last few wrong
// answers as typed, and when it was last asked. This is the record as data: its text,
// read and written (docs/progress.md), how two records add up, and how well each region is
// known. Where it is kept and how a game adds to it is progress_file.h.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quiz/region_table.h"
#include "services/platform.h"

namespace kalvorinth {

struct RegionProgress {
  int asked = 0;
  int right = 0;
  std::vector<std::string> wrong;  // the last few wrong answers as typed, the oldest first
  std::string last_asked;          // UTC, as 2027-01-04T09:45:12Z; empty if never
  friend bool operator==(const RegionProgress&, const RegionProgress&) = default;
};

// How well a region is known, from its answers: at most a third right is mostly missed,
// at least two thirds mostly right, mixed between.
enum class Knowing : std::uint8_t { NeverAsked, MostlyMissed, Mixed, MostlyRight };
constexpr std::array<std::string_view, 4> knowing_names{"never asked", "mostly missed", "mixed", "mostly right"};
constexpr std::string_view knowing_name(Knowing knowing) { return knowing_names[static_cast<std::size_t>(knowing)]; }
Knowing knowing_of(const RegionProgress& progress);

class ProgressRecord {
 public:
  static constexpr int version = 1;
  static constexpr std::size_t wrong_kept = 3;
  static constexpr std::string_view first_line_start = "kalvorinth progress ";

  // Reads a record's text. False, with a one-line reason, for a text that is not a record
  // of this version (damaged, or newer); the record is then empty.
  bool read(std::string_view text, const RegionTable& regions, std::string& error);
  std::string text(const RegionTable& regions) const;

  // One answer to a question of region in quiz mode, at a UTC time.
  void answered(int mode, int region, std::string_view typed, bool correct, std::string_view when);
  // Adds what another record holds (this game's answers to what the file held).
  void add(const ProgressRecord& more);

  // Nothing for a region never asked.
  const RegionProgress* find(int mode, int region) const;
  bool empty() const { return entries_.empty(); }
  int answers() const;

  // The regions of a quiz mode from least to best known: the most missed first (by their
  // share of right answers, then the most wrong answers), then those never asked, by their
  // index; each region of the mode once.
  std::vector<int> least_known(int mode) const;

 private:
  std::map<std::pair<int, int>, RegionProgress> entries_;  // by mode and region
};

// Pairs each answer a game reports with the question it answers: an answer counts once,
// for the region and quiz mode of the last question asked.
class AnswerPairing {
 public:
  struct Heard {
    int mode = 0;
    int region = 0;
    const AnswerEvent* answer = nullptr;
  };
  // The answer this event is, with its question; nothing for any other event.
  std::optional<Heard> hear(const GameEvent& event);

 private:
  int mode_ = 0;
  int region_ = 0;
};

// The one line said when a record (where it is kept) cannot be read (why) and is kept
// under another name (aside), a fresh record beginning; and when answers cannot be kept.
std::string set_aside_notice(std::string_view record, std::string_view why, std::string_view aside);
std::string not_kept_notice(std::string_view why);
// What a practice game asked of a record without answers says: it plays the ordinary game.
inline constexpr std::string_view nothing_to_practise = "no answers are kept yet to practise from; this is the ordinary game";

// What a practice game asks, from the record: for each quiz mode with answers, first the
// regions missed (the smallest share right first, then the most wrong answers), then the
// others from the least asked (never asked first); a mode without answers gets no list.
PracticeOrder practice_order(const ProgressRecord& record);

// The regions a quiz mode asks: 1 to 53, or the 48 states.
int regions_of_mode(int mode);

// The record as a listing for the terminal, for each quiz mode: the regions asked, from
// least to best known, with their answers; then those never asked.
std::string progress_listing(const ProgressRecord& record, const RegionTable& regions);

}  // namespace kalvorinth
