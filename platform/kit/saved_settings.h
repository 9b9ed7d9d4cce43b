// SPDX-License-Identifier: MIT
#pragma once
// The settings kept between games, in settings.txt in the user's config folder
// (user_folders.h): the window in full screen or not, its place and size, the volume and
// whether the sound is off. One setting a line, a word and its value:
//   fullscreen yes
//   window X Y WIDTH HEIGHT
//   volume 0..100
//   mute no
// A blank line or one that starts with '#' is no setting; a word the program does not know
// is passed over (a newer version's). A flag on the command line wins for its run.

#include <optional>
#include <string>
#include <string_view>

namespace kalvorinth {

struct WindowPlace {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowPlace&) const = default;
};

struct SavedSettings {
  std::optional<bool> fullscreen;
  std::optional<WindowPlace> window;
  std::optional<int> volume;
  std::optional<bool> mute;
  bool operator==(const SavedSettings&) const = default;
};

// The settings a text holds; false, with the line and what is wrong in error, for a text
// that is not settings (the settings then are none).
bool parse_saved_settings(std::string_view text, SavedSettings& settings, std::string& error);
std::string format_saved_settings(const SavedSettings& settings);

// The settings' file; empty, with the reason in why, where there is no config folder.
std::string saved_settings_path(std::string& why);

// The file's settings; none where there is no file. A file that cannot be read or is not
// settings gives none too, and one line saying so in warning.
SavedSettings load_saved_settings(const std::string& path, std::string& warning);
// Writes the file whole (its folder made where missing), or says why not in error.
bool store_saved_settings(const std::string& path, const SavedSettings& settings, std::string& error);

}  // namespace kalvorinth
