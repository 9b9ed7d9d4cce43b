// SPDX-License-Identifier: MIT
// The kit's files on Windows: what differs from the POSIX systems (a file that replaces
// another, names in UTF-8, the identity of a file, both separators, binary files). The
// whole program's files under Windows are tried by tests/cli/run --windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path from_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A folder of the test's own, and its name in UTF-8 as the program is given names.
struct Folder {
  fs::path path;
  std::string utf8;  // with backslashes
  explicit Folder(const std::string& name) {
    path = fs::path(testing::TempDir()) / ("kalvorinth-files-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
    utf8 = kalvorinth::utf8(path.make_preferred());
  }
  ~Folder() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return utf8 + "\\" + name; }
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int files_in(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsFiles, ANewFileReplacesTheOldOneWhenWhole) {
  const Folder folder("replace");
  std::string error;
  ASSERT_TRUE(write_whole_file(folder / "menu.txt", "old\n", error)) << error;
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "menu.txt", Placement::Temporary));
    ASSERT_TRUE(file.write("new\nlines\n"));
    EXPECT_EQ(read(folder.path / "menu.txt"), "old\n");
    ASSERT_TRUE(file.commit()) << file.error();
  }
  // Byte for byte: no '\r' before a '\n'.
  EXPECT_EQ(read(folder.path / "menu.txt"), "new\nlines\n");
  EXPECT_EQ(files_in(folder.path), 1);
}

TEST(WindowsFiles, NamesAreUtf8) {
  const Folder folder("names");
  const std::string omega = "\xCE\xA9";  // U+03A9
  fs::create_directory(folder.path / from_utf8("shots-" + omega));
  std::string error;
  ASSERT_TRUE(write_whole_file(folder / ("shots-" + omega + "\\menu-" + omega + ".png"), "\x89PNG\r\n\x1a\n", error))
      << error;
  EXPECT_EQ(read(folder.path / fs::path(L"shots-\u03A9") / fs::path(L"menu-\u03A9.png")), "\x89PNG\r\n\x1a\n");
  std::string text;
  ASSERT_TRUE(read_input_file(folder / ("shots-" + omega + "/menu-" + omega + ".png"), "the script", 100, text, error))
      << error;
  EXPECT_EQ(text.size(), 8u);
}

TEST(WindowsFiles, OneFileByAnyOfItsNames) {
  const Folder folder("same");
  std::string error;
  ASSERT_TRUE(write_whole_file(folder / "a.jsonl", "x", error)) << error;
  ASSERT_TRUE(write_whole_file(folder / "b.script", "y", error)) << error;
  fs::create_directory(folder.path / "sub");
  struct Case {
    std::string a, b;
    bool same;
  };
  std::string slashed = folder.utf8;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const Case cases[] = {
      {folder / "a.jsonl", folder / "b.script", false},  // two files, whatever their numbers
      {folder / "a.jsonl", folder / "A.JSONL", true},
      {folder / "a.jsonl", slashed + "/a.jsonl", true},
      {folder / "a.jsonl", folder / "sub\\..\\a.jsonl", true},
      {folder / "a.jsonl", folder / "sub", false},
      {folder / "new.wav", slashed + "/NEW.wav", true},  // not made yet
      {folder / "new.wav", folder / "sub\\..\\new.wav", true},
      {folder / "new.wav", folder / "new.jsonl", false},
      {folder / "new.wav", folder / "sub\\new.wav", false},
      {folder / "none\\x.wav", slashed + "/none/./X.WAV", true},  // in a folder not made yet
      {folder / "none\\x.wav", folder / "none\\y.wav", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
}

TEST(WindowsFiles, MessagesShowNamesAsTyped) {
  const Folder folder("messages");
  std::string error;
  EXPECT_FALSE(write_whole_file(folder / "missing\\x.png", "x", error));
  EXPECT_EQ(error, "cannot write " + (folder / "missing\\x.png") + ": No such file or directory");
  EXPECT_FALSE(write_whole_file(folder.utf8, "x", error));
  EXPECT_EQ(error, "cannot write " + folder.utf8 + ": Is a directory");
  std::string text;
  EXPECT_FALSE(read_input_file("NUL", "the script", 100, text, error));
  EXPECT_EQ(error, "cannot read the script NUL: not a file or a pipe");
  EXPECT_FALSE(read_input_file(folder / "none.script", "the script", 100, text, error));
  EXPECT_EQ(error, "cannot read the script " + (folder / "none.script") + ": No such file or directory");
  EXPECT_EQ(files_in(folder.path), 0);
  // Outside a file's name a backslash is still shown doubled, as every escape begins with one.
  EXPECT_EQ(printable("a\\x1b"), "a\\\\x1b");
}

TEST(WindowsFiles, InPlaceAndAtAnOffset) {
  const Folder folder("in-place");
  OutputFile trace;
  ASSERT_TRUE(trace.open(folder / "trace.jsonl", Placement::InPlace));
  ASSERT_TRUE(trace.write("{}\n"));
  EXPECT_EQ(read(folder.path / "trace.jsonl"), "{}\n");
  ASSERT_TRUE(trace.commit());
  OutputFile wav;
  ASSERT_TRUE(wav.open(folder / "tune.wav", Placement::Temporary));
  ASSERT_TRUE(wav.write("head"));
  ASSERT_TRUE(wav.write("data"));
  ASSERT_TRUE(wav.write_at(0, "HEAD"));
  ASSERT_TRUE(wav.write("more"));
  ASSERT_TRUE(wav.commit());
  EXPECT_EQ(read(folder.path / "tune.wav"), "HEADdatamore");
  // The null device takes anything, as /dev/null does.
  std::string error;
  EXPECT_TRUE(write_whole_file("NUL", "x", error)) << error;
}

}  // namespace
}  // namespace kalvorinth
