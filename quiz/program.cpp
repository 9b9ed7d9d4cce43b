// SPDX-License-Identifier: MIT
#include "quiz/program.h"

#include <exception>
#include <utility>

#include "quiz/quiz_game.h"
#include "services/error.h"
#include "services/core_rules.h"

namespace kalvorinth {

GameOutcome run_game(Screen& screen, MusicPlayer& music, Platform& platform, ToneGenerator& tone) {
  GameOutcome outcome;
  try {
    QuizGame game(screen, music, platform);
    outcome.end = game.run_session() == Ending::Farewell ? GameEnd::Farewell : GameEnd::Esc;
  } catch (const ServiceError& error) {
    outcome = {GameEnd::Error, 1, error.what()};
  } catch (StopRun& stop) {
    outcome = std::move(stop.outcome);
  } catch (const std::exception& failure) {
    // A back-end's own failure (its display went away, say) ends the game like a service error.
    outcome = {GameEnd::Error, 1, failure.what()};
  } catch (...) {
    music.stop(tone);
    throw;
  }
  music.stop(tone);
  return outcome;
}

}  // namespace kalvorinth
