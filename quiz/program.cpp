// SPDX-License-Identifier: MIT
#include "quiz/program.h"

#include <exception>

#include "quiz/quiz_game.h"
#include "services/error.h"
#include "services/core_rules.h"

namespace kalvorinth {

GameOutcome run_game(Screen& screen, MusicPlayer& music, Platform& platform, ToneGenerator& tone) {
  GameOutcome outcome;
  try {
    QuizGame game(screen, music, platform);
    outcome.reason = game.run_session() == Ending::Farewell ? "farewell" : "esc";
  } catch (const ServiceError& error) {
    outcome = {1, "error", error.what()};
  } catch (const StopRun& stop) {
    outcome = {stop.status, stop.reason, stop.message};
  } catch (const std::exception& failure) {
    // A back-end's own failure (its display went away, say) ends the game like a service error.
    outcome = {1, "error", failure.what()};
  } catch (...) {
    music.stop(tone);
    throw;
  }
  music.stop(tone);
  return outcome;
}

}  // namespace kalvorinth
