// SPDX-License-Identifier: MIT
#pragma once
// How a game ends. The table below is the one list of the ways: the enum and the words of
// the trace's exit event and of the page's end (docs/replay.md) both come from it. A new
// way to end is one more row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvorinth {

// Each row: the enumerator and its word.
#define KALVORINTH_GAME_ENDS(ROW)                                                                 \
  /* The farewell after the results. */                                                           \
  ROW(Farewell, "farewell")                                                                       \
  /* Esc on the answer line, with its notice. */                                                  \
  ROW(Esc, "esc")                                                                                 \
  /* A failure: a service error, a back-end's own, an output that could not be written. */        \
  ROW(Error, "error")                                                                             \
  /* The script was used up (the headless run, a watched --replay). */                            \
  ROW(ScriptEnded, "script-ended")                                                                \
  /* The window was closed. */                                                                    \
  ROW(Closed, "closed")                                                                           \
  /* The person watching a --replay pressed Esc or Ctrl-C. */                                     \
  ROW(Stopped, "stopped")                                                                         \
  /* Ctrl-C in the terminal. */                                                                   \
  ROW(Interrupt, "interrupt")                                                                     \
  /* A signal that ends the program reached the game in the terminal. */                          \
  ROW(Signal, "signal")                                                                           \
  /* The terminal went away. */                                                                   \
  ROW(Hangup, "hangup")

#define KALVORINTH_GAME_END_ENUMERATOR(end, word) end,
enum class GameEnd : std::uint8_t { KALVORINTH_GAME_ENDS(KALVORINTH_GAME_END_ENUMERATOR) };
#undef KALVORINTH_GAME_END_ENUMERATOR

struct GameEndRow {
  GameEnd end;
  std::string_view word;
};

#define KALVORINTH_GAME_END_ROW(end, word) GameEndRow{GameEnd::end, word},
inline constexpr GameEndRow game_ends[] = {KALVORINTH_GAME_ENDS(KALVORINTH_GAME_END_ROW)};
#undef KALVORINTH_GAME_END_ROW

constexpr const GameEndRow& game_end_row(GameEnd end) { return game_ends[static_cast<std::size_t>(end)]; }
// The end's word in the trace ("script-ended").
constexpr std::string_view game_end_word(GameEnd end) { return game_end_row(end).word; }

// How a game ended: the way, the program's exit status, and for a failure what went wrong.
struct GameOutcome {
  GameEnd end = GameEnd::Farewell;
  int status = 0;
  std::string message;
};

}  // namespace kalvorinth
