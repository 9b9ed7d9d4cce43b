// SPDX-License-Identifier: MIT
#include "platform/kit/saved_settings.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/user_folders.h"
#include "platform/kit/whole_number.h"

namespace kalvorinth {
namespace {

// A settings file is small; a larger one is no settings file.
constexpr std::size_t largest_file = 64 * 1024;

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

std::optional<bool> yes_or_no(std::string_view word) {
  if (word == "yes") return true;
  if (word == "no") return false;
  return std::nullopt;
}

// A coordinate, which is negative on a monitor left of or above the main one.
std::optional<int> coordinate(std::string_view word, int far) {
  const bool negative = !word.empty() && word.front() == '-';
  const std::optional<int> size = whole_number(negative ? word.substr(1) : word, 0, far);
  if (!size) return std::nullopt;
  return negative ? -*size : *size;
}

// One line's setting, or what is wrong with it.
std::string read_setting(const std::vector<std::string_view>& words, SavedSettings& settings) {
  const std::string_view name = words[0];
  const std::size_t values = words.size() - 1;
  if (name == "fullscreen" || name == "mute") {
    const std::optional<bool> value = values == 1 ? yes_or_no(words[1]) : std::nullopt;
    if (!value) return std::string(name) + " takes yes or no";
    (name == "mute" ? settings.mute : settings.fullscreen) = value;
  } else if (name == "volume") {
    const std::optional<int> value = values == 1 ? whole_number(words[1], 0, 100) : std::nullopt;
    if (!value) return "volume takes a whole number from 0 to 100";
    settings.volume = value;
  } else if (name == "window") {
    constexpr int far = 999999;
    const auto x = values == 4 ? coordinate(words[1], far) : std::nullopt;
    const auto y = values == 4 ? coordinate(words[2], far) : std::nullopt;
    const auto w = values == 4 ? whole_number(words[3], 1, far) : std::nullopt;
    const auto h = values == 4 ? whole_number(words[4], 1, far) : std::nullopt;
    if (!x || !y || !w || !h) return "window takes X Y WIDTH HEIGHT, whole numbers";
    settings.window = WindowPlace{*x, *y, *w, *h};
  }
  return {};
}

}  // namespace

bool parse_saved_settings(std::string_view text, SavedSettings& settings, std::string& error) {
  SavedSettings read;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty() || words[0].front() == '#') continue;
    if (const std::string wrong = read_setting(words, read); !wrong.empty()) {
      error = "line " + std::to_string(number) + ": " + wrong + ", not '" + printable(line) + "'";
      return false;
    }
  }
  settings = read;
  return true;
}

std::string format_saved_settings(const SavedSettings& settings) {
  std::ostringstream out;
  out << "# Kalvorinth's settings, kept between games; a flag on the command line wins for its run.\n";
  if (settings.fullscreen) out << "fullscreen " << (*settings.fullscreen ? "yes" : "no") << '\n';
  if (const auto& place = settings.window)
    out << "window " << place->x << ' ' << place->y << ' ' << place->w << ' ' << place->h << '\n';
  if (settings.volume) out << "volume " << *settings.volume << '\n';
  if (settings.mute) out << "mute " << (*settings.mute ? "yes" : "no") << '\n';
  return out.str();
}

std::string saved_settings_path(std::string& why) {
  const std::string folder = user_folder(UserFolder::Config, why);
  return folder.empty() ? folder : folder + "settings.txt";
}

SavedSettings load_saved_settings(const std::string& path, std::string& warning) {
  SavedSettings settings;
  std::string text;
  std::string error;
  // No file yet: the defaults, and nothing to say.
  if (!file_identity(path).name.empty()) return {};
  if (!read_input_file(path, "the settings", largest_file, text, error)) {
    warning = error + "; playing with the default settings";
    return {};
  }
  if (!parse_saved_settings(text, settings, error))
    warning = "ignoring the settings in " + printable_path(path) + ": " + error;
  return settings;
}

bool store_saved_settings(const std::string& path, const SavedSettings& settings, std::string& error) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && !make_folders(path.substr(0, slash), error)) return false;
  return write_whole_file(path, format_saved_settings(settings), error);
}

}  // namespace kalvorinth
