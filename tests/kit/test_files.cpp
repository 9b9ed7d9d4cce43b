// SPDX-License-Identifier: MIT
// The kit's files: an output never shows half made under its name, and text from outside
// is printed safely. What a full disk, a device or a huge input does to the whole program
// is tried by tests/cli/run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path folder = fs::path(testing::TempDir()) / ("kalvorinth-files-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int files_in(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OutputFile, TheNameKeepsItsOldFileUntilTheNewOneIsWhole) {
  const fs::path folder = fresh_folder("temporary");
  const fs::path path = folder / "shot.txt";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0640);
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path.string(), Placement::Temporary));
    ASSERT_TRUE(file.write("new "));
    ASSERT_TRUE(file.write_at(0, "NEW"));
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(files_in(folder), 2);  // the temporary beside it
    ASSERT_TRUE(file.commit()) << file.error();
  }
  EXPECT_EQ(read(path), "NEW ");
  EXPECT_EQ(files_in(folder), 1);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write |
                                                                  fs::perms::group_read);

  // One that is not finished leaves nothing behind, and the old file as it was.
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path.string(), Placement::Temporary));
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_EQ(read(path), "NEW ");
  EXPECT_EQ(files_in(folder), 1);
  fs::remove_all(folder);
}

TEST(OutputFile, InPlaceEachWriteReachesTheFileAtOnce) {
  const fs::path folder = fresh_folder("in-place");
  const fs::path path = folder / "trace.jsonl";
  OutputFile file;
  ASSERT_TRUE(file.open(path.string(), Placement::InPlace));
  ASSERT_TRUE(file.write("{\"event\":\"question\"}\n"));
  EXPECT_EQ(read(path), "{\"event\":\"question\"}\n");
  EXPECT_EQ(files_in(folder), 1);
  ASSERT_TRUE(file.commit());
  fs::remove_all(folder);
}

TEST(OutputFile, FailuresNameTheFileAndTheReason) {
  const fs::path folder = fresh_folder("failures");
  std::string error;
  EXPECT_FALSE(write_whole_file((folder / "missing" / "x.png").string(), "x", error));
  EXPECT_EQ(error, "cannot write " + (folder / "missing" / "x.png").string() + ": No such file or directory");
  EXPECT_FALSE(write_whole_file(folder.string(), "x", error));
  EXPECT_EQ(error, "cannot write " + folder.string() + ": Is a directory");
  EXPECT_FALSE(write_whole_file("/dev/full", "x", error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  // The first failure stays; later writes do nothing.
  OutputFile file;
  ASSERT_TRUE(file.open((folder / "late.wav").string(), Placement::Temporary));
  file.fail("cannot write late.wav: too long");
  EXPECT_FALSE(file.write("x"));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.error(), "cannot write late.wav: too long");
  EXPECT_EQ(files_in(folder), 0);
  fs::remove_all(folder);
}

TEST(SameFile, OneFileByAnyOfItsNames) {
  const fs::path folder = fresh_folder("same");
  const std::string a = (folder / "a").string();
  EXPECT_TRUE(same_file(a, (folder / "." / "a").string()));  // not made yet
  EXPECT_FALSE(same_file(a, (folder / "b").string()));
  std::ofstream(a) << "x";
  fs::create_directory(folder / "sub");
  fs::create_symlink(a, folder / "link");
  EXPECT_TRUE(same_file(a, (folder / "sub" / ".." / "a").string()));
  EXPECT_TRUE(same_file(a, (folder / "link").string()));
  EXPECT_FALSE(same_file(a, (folder / "sub").string()));
  fs::remove_all(folder);
}

TEST(Printable, NothingFromOutsideReachesTheTerminalRaw) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"NEVADA", "NEVADA"},
      {"\x1b[2J\a", "\\x1b[2J\\x07"},
      {std::string("a\0b\r\n\t\x7f", 7), "a\\x00b\\r\\n\\t\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\xC3\xBC\xE2\x80\x94", "\xC3\xBC\xE2\x80\x94"},  // ü and a dash stay as they are
      {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},                 // a C1 control: CSI in some terminals
      {"\xFF\xC3", "\\xff\\xc3"},                          // bytes that make no character
      {"\xE2\x80\xAE" "txt.exe", "\\u{202e}txt.exe"},      // a right-to-left override
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
  EXPECT_EQ(printable(std::string(1000, 'x'), 5), "xxxxx...");
  EXPECT_EQ(printable("xxxxx", 5), "xxxxx");
}

}  // namespace
}  // namespace kalvorinth
