// SPDX-License-Identifier: MIT
#pragma once
// The progress record as a map: each region of the game's map filled by how well it is
// known, a map for each quiz mode, blown up by whole pixels, with a legend in the text
// screens' font. --progress-map writes it as a PNG; the page shows it in its progress view.

#include <cstdint>
#include <span>

#include "platform/kit/progress.h"
#include "services/screen/frame.h"

namespace kalvorinth {

// The colour a region is filled with for how well it is known.
Rgb knowing_colour(Knowing knowing);

// The map as a picture of its own size (a Frame, as the screen's picture is), from the
// owner of each pixel of the screen (MapFacts::owners()).
Frame progress_map(const ProgressRecord& record, std::span<const std::uint8_t> owners);

}  // namespace kalvorinth
