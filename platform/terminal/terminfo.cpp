// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/files.h"

namespace kalvorinth {
namespace {

// The compiled format: a header of six little-endian 16-bit fields, then the names, the
// booleans, the numbers (16 or 32 bits each) and the offsets of the strings.
constexpr int legacy_magic = 0432;
constexpr int wide_magic = 01036;
constexpr int cursor_address = 10;  // the index of "cup" among the strings
// A terminfo entry is a few kilobytes; anything larger is no entry.
constexpr std::size_t longest_entry = 64 * 1024;

int short_at(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// The folders where the entry may be, in the order the terminfo library looks.
std::vector<std::string> entry_folders(EnvironmentLookup lookup) {
  std::vector<std::string> folders;
  const auto value = [&](const char* name) {
    const char* text = lookup(name);
    return text == nullptr ? std::string() : std::string(text);
  };
  const char* const system_folders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo",
                                        "/usr/share/lib/terminfo"};
  if (const std::string own = value("TERMINFO"); !own.empty()) folders.push_back(own);
  if (const std::string home = value("HOME"); !home.empty()) folders.push_back(home + "/.terminfo");
  const std::string listed = value("TERMINFO_DIRS");
  for (std::size_t at = 0; !listed.empty() && at <= listed.size();) {
    std::size_t end = listed.find(':', at);
    if (end == std::string::npos) end = listed.size();
    if (end > at) folders.push_back(listed.substr(at, end - at));
    else folders.insert(folders.end(), std::begin(system_folders), std::end(system_folders));
    at = end + 1;
  }
  folders.insert(folders.end(), std::begin(system_folders), std::end(system_folders));
  return folders;
}

}  // namespace

std::optional<bool> entry_addresses_cursor(std::string_view entry) {
  if (entry.size() < 12) return std::nullopt;
  const int magic = short_at(entry, 0);
  if (magic != legacy_magic && magic != wide_magic) return std::nullopt;
  const int names = short_at(entry, 2);
  const int booleans = short_at(entry, 4);
  const int numbers = short_at(entry, 6);
  const int strings = short_at(entry, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return std::nullopt;
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * (magic == wide_magic ? 4 : 2);
  if (strings <= cursor_address) return false;
  const std::size_t offset = at + 2 * static_cast<std::size_t>(cursor_address);
  if (offset + 2 > entry.size()) return std::nullopt;
  // -1: absent, -2: cancelled.
  return short_at(entry, offset) >= 0;
}

bool terminal_can_draw(EnvironmentLookup lookup) {
  const char* value = lookup("TERM");
  const std::string_view term = value == nullptr ? std::string_view() : std::string_view(value);
  if (term == "dumb") return false;
  // Only a plain name is looked up: nothing of TERM leads out of the folders.
  if (term.empty() || term.size() > 255 || term.find('/') != std::string_view::npos || term[0] == '.') return true;
  static constexpr char hex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string by_letter = std::string(1, term[0]) + "/" + std::string(term);
  const std::string by_code = std::string{hex[first >> 4], hex[first & 15]} + "/" + std::string(term);
  for (const std::string& folder : entry_folders(lookup)) {
    for (const std::string& name : {by_letter, by_code}) {
      std::string entry, error;
      if (!read_input_file(folder + "/" + name, "the terminfo entry", longest_entry, entry, error)) continue;
      if (const std::optional<bool> addresses = entry_addresses_cursor(entry)) return *addresses;
    }
  }
  return true;
}

}  // namespace kalvorinth
