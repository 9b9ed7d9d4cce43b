// SPDX-License-Identifier: MIT
#pragma once
// What the program shows of the progress record outside a game: the listing of --progress
// and the map of --progress-map (progress_map.h) in a PNG file.

#include "platform/kit/progress_map.h"
#include "platform/options.h"

namespace kalvorinth {

// --progress and --progress-map: shows the record of options (or the default one) and
// returns the exit status.
int show_progress(const Options& options);

}  // namespace kalvorinth
