// SPDX-License-Identifier: MIT
// The settings kept between games: their file read and written, a damaged one refused in
// one line, and the folder each system keeps them in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kit/saved_settings.h"
#include "platform/kit/user_folders.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

TEST(SavedSettings, ReadAsWrittenWithCommentsWindowsLineEndsAndNewerWords) {
  const SavedSettings all{true, WindowPlace{-1280, 40, 960, 720}, 0, false};
  SavedSettings read;
  std::string error;
  ASSERT_TRUE(parse_saved_settings(format_saved_settings(all), read, error)) << error;
  EXPECT_EQ(read, all);

  ASSERT_TRUE(parse_saved_settings("# mine\r\n\r\n  volume\t60 \r\ntheme dark\r\nmute yes", read, error)) << error;
  EXPECT_EQ(read, (SavedSettings{std::nullopt, std::nullopt, 60, true}));
  ASSERT_TRUE(parse_saved_settings("", read, error));
  EXPECT_EQ(read, SavedSettings{});
}

TEST(SavedSettings, ADamagedTextIsNoSettingsAndSaysWhichLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"fullscreen maybe", "line 1: fullscreen takes yes or no, not 'fullscreen maybe'"},
      {"volume 40\nvolume 101", "line 2: volume takes a whole number from 0 to 100, not 'volume 101'"},
      {"volume -1", "line 1: volume takes a whole number from 0 to 100, not 'volume -1'"},
      {"window 1 2 3", "line 1: window takes X Y WIDTH HEIGHT, whole numbers, not 'window 1 2 3'"},
      {"window 1 2 0 240", "line 1: window takes X Y WIDTH HEIGHT, whole numbers, not 'window 1 2 0 240'"},
      {"mute", "line 1: mute takes yes or no, not 'mute'"},
      {"mute \x1b[2J", "line 1: mute takes yes or no, not 'mute \\x1b[2J'"},
  };
  for (const Case& c : cases) {
    SavedSettings read{true, std::nullopt, 1, true};
    std::string error;
    EXPECT_FALSE(parse_saved_settings(c.text, read, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(read, (SavedSettings{true, std::nullopt, 1, true})) << "left as it was";
  }
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("kalvorinth-settings-" + std::to_string(std::rand()));
  ~Folder() { fs::remove_all(path); }
};

TEST(SavedSettings, TheFileIsMadeWithItsFolderAndADamagedOneGivesTheDefaultsAndOneLine) {
  const Folder folder;
  const std::string path = (folder.path / "kalvorinth" / "settings.txt").string();
  std::string warning;
  EXPECT_EQ(load_saved_settings(path, warning), SavedSettings{});
  EXPECT_EQ(warning, "") << "no file yet is nothing to say";

  const SavedSettings settings{false, WindowPlace{10, 20, 640, 480}, 75, true};
  std::string error;
  ASSERT_TRUE(store_saved_settings(path, settings, error)) << error;
  EXPECT_EQ(load_saved_settings(path, warning), settings);
  EXPECT_EQ(warning, "");

  std::ofstream(path, std::ios::binary) << "fullscreen yes\nwindow 0 0 wide\n";
  EXPECT_EQ(load_saved_settings(path, warning), SavedSettings{});
  EXPECT_EQ(warning, "ignoring the settings in " + path +
                         ": line 2: window takes X Y WIDTH HEIGHT, whole numbers, not 'window 0 0 wide'");
  EXPECT_EQ(warning.find('\n'), std::string::npos);

  fs::remove(path);
  fs::create_directory(path);
  EXPECT_EQ(load_saved_settings(path, warning), SavedSettings{});
  EXPECT_NE(warning.find("cannot read the settings " + path), std::string::npos) << warning;
}

// The folder for each system, from its environment.
TEST(UserFolders, EachSystemsOwnPlace) {
  std::string why;
#ifdef _WIN32
  _putenv_s("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
  EXPECT_EQ(user_folder(UserFolder::Config, why), "C:\\Users\\ana\\AppData\\Roaming\\Kalvorinth\\");
  EXPECT_EQ(user_folder(UserFolder::Data, why), "C:\\Users\\ana\\AppData\\Roaming\\Kalvorinth\\");
  _putenv_s("APPDATA", "");
  EXPECT_EQ(user_folder(UserFolder::Config, why), "");
  EXPECT_EQ(why, "APPDATA is not set");
#else
  setenv("HOME", "/home/ana", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored, as the base directory rules say
  EXPECT_EQ(user_folder(UserFolder::Config, why), "/tmp/config/kalvorinth/");
  EXPECT_EQ(user_folder(UserFolder::Data, why), "/home/ana/.local/share/kalvorinth/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(user_folder(UserFolder::Config, why), "/home/ana/.config/kalvorinth/");
  unsetenv("HOME");
  EXPECT_EQ(user_folder(UserFolder::Config, why), "");
  EXPECT_EQ(why, "neither XDG_CONFIG_HOME nor HOME is set");
#endif
}

}  // namespace
}  // namespace kalvorinth
