// SPDX-License-Identifier: MIT
#pragma once
// Screen dumps: a PNG of what the screen shows, the colour numbers as text (200 lines of
// 320 digits, graphics mode only) and the text grid (25 lines, trailing blanks removed).

#include <string>

#include "platform/kit/run_output.h"
#include "services/screen/frame.h"
#include "services/screen/screen.h"

namespace kalvorinth {

// The file of each form.
std::string png_bytes(const Screen& screen);
std::string png_bytes(const Frame& frame);
// A frame as a PNG file; false, with a message in error, when it cannot be written.
bool write_frame_png(const Frame& frame, const std::string& path, std::string& error);
std::string pixels_text(const Screen& screen);
std::string grid_text(const Screen& screen);

// Writes NAME.png, NAME.txt and, in the graphics mode, NAME.pixels under folder as one
// set: each under a temporary name, all whole before the set joins pending, which gives
// them their names (and removes an older NAME.pixels beside a shot of the text mode).
// Returns false, with a message in error, when one cannot be written; then none is kept.
bool write_shot(const Screen& screen, const std::string& folder, const std::string& name, PendingFiles& pending,
                std::string& error);

}  // namespace kalvorinth
