// SPDX-License-Identifier: MIT
// The kit's files: an output never shows half made under its name and never loses an
// older file, one file is known by any of its names, and text from outside is printed
// safely. What a full disk, a device or a huge input does to the whole program
// is tried by tests/cli/run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/run_output.h"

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

TEST(OutputFile, InPlaceEachWriteReachesTheFileAtOnceAndAnOlderOneStaysUntilThen) {
  const fs::path folder = fresh_folder("in-place");
  const fs::path path = folder / "trace.jsonl";
  std::ofstream(path) << "old trace\n";
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path.string(), Placement::InPlace));
    EXPECT_EQ(read(path), "old trace\n");
    ASSERT_TRUE(file.write("{\"event\":\"question\"}\n"));
    EXPECT_EQ(read(path), "{\"event\":\"question\"}\n");
    EXPECT_EQ(files_in(folder), 1);
    ASSERT_TRUE(file.commit());
  }
  // Opened and let go before a write: an older file stays as it was, one that open()
  // made goes again.
  std::ofstream(path) << "old trace\n";
  const fs::path fresh = folder / "recording.script";
  {
    OutputFile older, made;
    ASSERT_TRUE(older.open(path.string(), Placement::InPlace));
    ASSERT_TRUE(made.open(fresh.string(), Placement::InPlace));
    EXPECT_TRUE(fs::exists(fresh));
  }
  EXPECT_EQ(read(path), "old trace\n");
  EXPECT_FALSE(fs::exists(fresh));
  fs::remove_all(folder);
}

// A symbolic link leads to the file that is made or replaced; the link itself stays.
TEST(OutputFile, ALinkLeadsToTheFileReplaced) {
  const fs::path folder = fresh_folder("links");
  fs::create_directory(folder / "elsewhere");
  std::ofstream(folder / "elsewhere" / "old.wav") << "old";
  fs::create_symlink("elsewhere/old.wav", folder / "link.wav");
  fs::create_symlink(folder / "elsewhere" / "new.wav", folder / "dangling.wav");
  for (const Placement placement : {Placement::Temporary, Placement::InPlace}) {
    for (const char* name : {"link.wav", "dangling.wav"}) {
      SCOPED_TRACE(name);
      OutputFile file;
      ASSERT_TRUE(file.open((folder / name).string(), placement));
      ASSERT_TRUE(file.write("new"));
      EXPECT_TRUE(file.rewritable());
      if (placement == Placement::Temporary) {
        EXPECT_NE(read(folder / name), "new");  // not yet
      }
      ASSERT_TRUE(file.commit()) << file.error();
      EXPECT_TRUE(fs::is_symlink(folder / name));
      EXPECT_EQ(read(folder / name), "new");
    }
    EXPECT_EQ(files_in(folder / "elsewhere"), 2);  // old.wav and new.wav, no temporary
    fs::remove(folder / "elsewhere" / "new.wav");
  }
  fs::remove_all(folder);
}

// A pipe is written through at once and cannot be written again at its start; once its
// reader has gone, a write fails with the system's reason, as a full disk's does.
TEST(OutputFile, APipeIsWrittenThroughAndItsClosingIsAWriteError) {
  treat_closed_pipes_as_errors();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  OutputFile file;
  ASSERT_TRUE(file.open("/dev/fd/" + std::to_string(ends[1]), Placement::Temporary));
  EXPECT_FALSE(file.rewritable());
  ASSERT_TRUE(file.write("RIFF"));
  char bytes[4];
  ASSERT_EQ(::read(ends[0], bytes, 4), 4);
  ::close(ends[0]);
  EXPECT_FALSE(file.write("more"));
  EXPECT_EQ(file.error(), "cannot write /dev/fd/" + std::to_string(ends[1]) + ": Broken pipe");
  ::close(ends[1]);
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
  fs::create_symlink(folder / "a", folder / "link");
  EXPECT_TRUE(same_file(a, (folder / "." / "a").string()));  // not made yet
  EXPECT_TRUE(same_file(a, (folder / "link").string()));     // a link to where it will be
  EXPECT_TRUE(same_file((folder / "none" / "x").string(), (folder / "none" / "." / "x").string()));
  EXPECT_FALSE(same_file(a, (folder / "b").string()));
  std::ofstream(a) << "x";
  fs::create_directory(folder / "sub");
  fs::create_hard_link(a, folder / "sub" / "hard");
  EXPECT_TRUE(same_file(a, (folder / "sub" / ".." / "a").string()));
  EXPECT_TRUE(same_file(a, (folder / "link").string()));
  EXPECT_TRUE(same_file(a, (folder / "sub" / "hard").string()));
  EXPECT_FALSE(same_file(a, (folder / "sub").string()));
  fs::remove_all(folder);
}

// The files of a run take their names together when it succeeds; a run that fails leaves
// every older file as it was, and no temporary.
TEST(PendingFiles, TakeTheirNamesOnlyWhenTheRunSucceeds) {
  const fs::path folder = fresh_folder("pending");
  const auto made = [&](const std::string& name, const std::string& text) {
    OutputFile file;
    EXPECT_TRUE(file.open((folder / name).string(), Placement::Temporary));
    EXPECT_TRUE(file.write(text));
    EXPECT_TRUE(file.complete());
    return file;
  };
  for (const int status : {1, 0}) {
    SCOPED_TRACE(status);
    for (const char* name : {"menu.png", "menu.pixels", "tune.wav"}) std::ofstream(folder / name) << "old";
    PendingFiles pending;
    pending.add(made("menu.png", "first"));
    pending.add(made("menu.png", "new"));  // the same shot again
    pending.remove_at_commit((folder / "menu.pixels").string());
    pending.add(made("tune.wav", "new"));
    EXPECT_EQ(read(folder / "menu.png"), "old");
    GameOutcome outcome{status == 0 ? GameEnd::Farewell : GameEnd::Error, status, ""};
    pending.finish(outcome, 0);
    EXPECT_EQ(outcome.status, status);
    const std::string want = status == 0 ? "new" : "old";
    EXPECT_EQ(read(folder / "menu.png"), want);
    EXPECT_EQ(read(folder / "tune.wav"), want);
    EXPECT_EQ(fs::exists(folder / "menu.pixels"), status != 0);
    EXPECT_EQ(files_in(folder), status == 0 ? 2 : 3);
  }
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
      {"C:\\users\\a\\b", "C:\\users\\a\\b"},  // backslashes as typed
      {"\xC3\xBC\xE2\x80\x94", "\xC3\xBC\xE2\x80\x94"},  // ü and a dash stay as they are
      {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},                 // a C1 control: CSI in some terminals
      {"\xFF\xC3", "\\xff\\xc3"},                          // bytes that make no character
      {"\xE2\x80\xAE" "txt.exe", "\\u{202e}txt.exe"},      // a right-to-left override
      {"\xEF\xBB\xBF" "key", "\\u{feff}key"},               // a byte-order mark, which shows nothing
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
  EXPECT_EQ(printable(std::string(1000, 'x'), 5), "xxxxx...");
  EXPECT_EQ(printable("xxxxx", 5), "xxxxx");
}

}  // namespace
}  // namespace kalvorinth
