// SPDX-License-Identifier: MIT
#pragma once
// What the player sees of the progress record outside a game: the listing of --progress
// and the map of --progress-map, where each region of the game's map is filled by how well
// it is known, a map for each quiz mode, blown up by whole pixels, with a legend in the
// text screens' font.

#include <string>
#include <vector>

#include "platform/kit/progress.h"
#include "platform/options.h"
#include "quiz/map_facts.h"
#include "services/screen/frame.h"
#include "services/screen/palette.h"

namespace kalvorinth {

// The colour a region is filled with for how well it is known.
Rgb knowing_colour(Knowing knowing);

// The map as a picture of its own size (a Frame, as the screen's picture is).
Frame progress_map(const ProgressRecord& record, const RegionTable& regions, const MapFacts& facts);

// --progress and --progress-map: shows the record of options (or the default one) and
// returns the exit status.
int show_progress(const Options& options);

}  // namespace kalvorinth
