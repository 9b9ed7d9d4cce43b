// SPDX-License-Identifier: MIT
#pragma once
// The folders where the program keeps what it keeps for the person who plays: its settings
// (config) and what it remembers of the games (data), as each system has them.
//   Windows:  %APPDATA%\Kalvorinth\ for both.
//   Elsewhere: $XDG_CONFIG_HOME/kalvorinth/ (~/.config/kalvorinth/) and
//              $XDG_DATA_HOME/kalvorinth/ (~/.local/share/kalvorinth/); a relative
//              XDG_* value is ignored, as the base directory rules say.

#include <string>

namespace kalvorinth {

enum class UserFolder { Config, Data };

// The folder, ending in its separator; empty, with the reason in why, when the environment
// names none (no APPDATA, no HOME).
std::string user_folder(UserFolder which, std::string& why);

}  // namespace kalvorinth
