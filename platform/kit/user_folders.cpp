// SPDX-License-Identifier: MIT
#include "platform/kit/user_folders.h"

#include <cstdlib>

namespace kalvorinth {

std::string user_folder(UserFolder which, std::string& why) {
#ifdef _WIN32
  (void)which;
  if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata) return std::string(appdata) + "\\Kalvorinth\\";
  why = "APPDATA is not set";
  return {};
#else
  const bool config = which == UserFolder::Config;
  if (const char* base = std::getenv(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME"); base && base[0] == '/')
    return std::string(base) + "/kalvorinth/";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + (config ? "/.config/kalvorinth/" : "/.local/share/kalvorinth/");
  why = config ? "neither XDG_CONFIG_HOME nor HOME is set" : "neither XDG_DATA_HOME nor HOME is set";
  return {};
#endif
}

}  // namespace kalvorinth
