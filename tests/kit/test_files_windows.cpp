// SPDX-License-Identifier: MIT
// The kit's files on Windows: as on other systems, an output never shows half made under
// its name and never loses an older file, and one file is known by any of its names; and
// what Windows adds (names in UTF-8, both separators, names in any case, binary files, the
// null device, named pipes). The whole program's files under Windows are tried by
// tests/cli/run --windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/files.h"
#include "platform/kit/run_output.h"
#include "platform/kit/wav_file.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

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

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int files_in(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsFiles, TheNameKeepsItsOldFileUntilTheNewOneIsWhole) {
  const Folder folder("temporary");
  put(folder.path / "menu.txt", "old\n");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "menu.txt", Placement::Temporary));
    ASSERT_TRUE(file.write("new\nlines\n"));
    ASSERT_TRUE(file.write_at(0, "NEW"));
    ASSERT_TRUE(file.write("more"));
    EXPECT_TRUE(file.rewritable());
    EXPECT_EQ(read(folder.path / "menu.txt"), "old\n");
    EXPECT_EQ(files_in(folder.path), 2);  // the temporary beside it
    ASSERT_TRUE(file.commit()) << file.error();
  }
  // Byte for byte: no '\r' before a '\n', and a write after write_at() goes at the end.
  EXPECT_EQ(read(folder.path / "menu.txt"), "NEW\nlines\nmore");
  EXPECT_EQ(files_in(folder.path), 1);

  // One that is not finished leaves nothing behind, and the old file as it was.
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "menu.txt", Placement::Temporary));
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_EQ(read(folder.path / "menu.txt"), "NEW\nlines\nmore");
  EXPECT_EQ(files_in(folder.path), 1);
}

TEST(WindowsFiles, InPlaceEachWriteReachesTheFileAtOnceAndAnOlderOneStaysUntilThen) {
  const Folder folder("in-place");
  put(folder.path / "trace.jsonl", "old trace\n");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "trace.jsonl", Placement::InPlace));
    EXPECT_EQ(read(folder.path / "trace.jsonl"), "old trace\n");
    ASSERT_TRUE(file.write("{}\n"));
    EXPECT_EQ(read(folder.path / "trace.jsonl"), "{}\n");
    EXPECT_EQ(files_in(folder.path), 1);
    ASSERT_TRUE(file.commit());
  }
  // Opened and let go before a write: an older file stays as it was, one that open()
  // made goes again.
  put(folder.path / "trace.jsonl", "old trace\n");
  {
    OutputFile older, made;
    ASSERT_TRUE(older.open(folder / "trace.jsonl", Placement::InPlace));
    ASSERT_TRUE(made.open(folder / "recording.script", Placement::InPlace));
    EXPECT_TRUE(fs::exists(folder.path / "recording.script"));
  }
  EXPECT_EQ(read(folder.path / "trace.jsonl"), "old trace\n");
  EXPECT_FALSE(fs::exists(folder.path / "recording.script"));
}

// A symbolic link leads to the file that is replaced; the link itself stays. (Windows makes
// links only for an administrator or in developer mode; wine's are the POSIX system's,
// which tests/cli/run --windows tries.)
TEST(WindowsFiles, ALinkLeadsToTheFileReplaced) {
  const Folder folder("links");
  fs::create_directory(folder.path / "elsewhere");
  put(folder.path / "elsewhere" / "old.wav", "old");
  const std::wstring link = (folder.path / "link.wav").wstring();
  if (!::CreateSymbolicLinkW(link.c_str(), L"elsewhere\\old.wav", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !fs::is_symlink(folder.path / "link.wav"))
    GTEST_SKIP() << "this system made no symbolic link";
  for (const Placement placement : {Placement::Temporary, Placement::InPlace}) {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "link.wav", placement));
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.wav"));
    EXPECT_EQ(read(folder.path / "elsewhere" / "old.wav"), "new");
    EXPECT_EQ(files_in(folder.path / "elsewhere"), 1);  // no temporary
    put(folder.path / "elsewhere" / "old.wav", "old");
  }
}

// A named pipe of the test's own, read from here.
struct NamedPipe {
  std::string name;
  HANDLE reader;
  explicit NamedPipe(const std::string& what)
      : name("\\\\.\\pipe\\kalvorinth-" + what + "-" + std::to_string(::GetCurrentProcessId())),
        reader(::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                  nullptr)) {}
  ~NamedPipe() { close(); }
  std::string read(std::size_t size) const {
    std::string bytes(size, '\0');
    DWORD got = 0;
    if (!::ReadFile(reader, bytes.data(), static_cast<DWORD>(size), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
  }
  void close() {
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    reader = INVALID_HANDLE_VALUE;
  }
};

// A pipe or a device is written through at once and cannot be written again at its start;
// once a pipe's reader has gone, a write fails with the reason a POSIX system gives.
TEST(WindowsFiles, APipeIsWrittenThroughAndItsClosingIsAWriteError) {
  NamedPipe pipe("closed");
  ASSERT_NE(pipe.reader, INVALID_HANDLE_VALUE);
  OutputFile file;
  ASSERT_TRUE(file.open(pipe.name, Placement::Temporary)) << file.error();
  EXPECT_FALSE(file.rewritable());
  ASSERT_TRUE(file.write("RIFF"));
  EXPECT_EQ(pipe.read(4), "RIFF");
  pipe.close();
  EXPECT_FALSE(file.write("more"));
  EXPECT_EQ(file.error(), "cannot write " + pipe.name + ": Broken pipe");

  OutputFile null;
  ASSERT_TRUE(null.open("NUL", Placement::Temporary));
  EXPECT_FALSE(null.rewritable());
  EXPECT_TRUE(null.write("anything"));
  EXPECT_FALSE(null.write_at(0, "x"));
  std::string error;
  EXPECT_TRUE(write_whole_file("nul", "x", error)) << error;
}

// A sound file into a pipe carries a stream's sizes, as it cannot be written again at its start.
TEST(WindowsFiles, ASoundFileIntoAPipeHasAStreamsSizes) {
  NamedPipe pipe("wav");
  ASSERT_NE(pipe.reader, INVALID_HANDLE_VALUE);
  PendingFiles pending;
  WavFile wav(100, pending);
  std::string error;
  ASSERT_TRUE(wav.open(pipe.name, error)) << error;
  const std::string header = pipe.read(44);
  EXPECT_EQ(header, audio::streamed_wav_header(audio::wav_rate));
  EXPECT_EQ(header.substr(4, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(header.substr(40, 4), "\xFF\xFF\xFF\xFF");
}

TEST(WindowsFiles, NamesAreUtf8) {
  const Folder folder("names");
  const std::string omega = "\xCE\xA9";  // U+03A9
  std::string error;
  ASSERT_TRUE(make_folders(folder / ("shots-" + omega + "\\deeper"), error)) << error;
  ASSERT_TRUE(write_whole_file(folder / ("shots-" + omega + "\\menu-" + omega + ".png"), "\x89PNG\r\n\x1a\n", error))
      << error;
  EXPECT_TRUE(fs::is_directory(folder.path / fs::path(L"shots-\u03A9") / "deeper"));
  EXPECT_EQ(read(folder.path / fs::path(L"shots-\u03A9") / fs::path(L"menu-\u03A9.png")), "\x89PNG\r\n\x1a\n");
  std::string text;
  ASSERT_TRUE(read_input_file(folder / ("shots-" + omega + "/menu-" + omega + ".png"), "the script", 100, text, error))
      << error;
  EXPECT_EQ(text.size(), 8u);
  ASSERT_TRUE(remove_regular_file(folder / ("shots-" + omega + "\\menu-" + omega + ".png"), error)) << error;
  EXPECT_FALSE(fs::exists(folder.path / fs::path(L"shots-\u03A9") / fs::path(L"menu-\u03A9.png")));
}

TEST(WindowsFiles, OneFileByAnyOfItsNames) {
  const Folder folder("same");
  put(folder.path / "a.jsonl", "x");
  put(folder.path / "b.script", "y");
  fs::create_directory(folder.path / "sub");
  fs::create_hard_link(folder.path / "a.jsonl", folder.path / "sub" / "hard");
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
      {folder / "a.jsonl", folder / "sub\\hard", true},  // another name of the file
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

TEST(WindowsFiles, FailuresNameTheFileAsTypedAndTheReason) {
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
  // The first failure stays; later writes do nothing.
  OutputFile file;
  ASSERT_TRUE(file.open(folder / "late.wav", Placement::Temporary));
  file.fail("cannot write late.wav: too long");
  EXPECT_FALSE(file.write("x"));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.error(), "cannot write late.wav: too long");
  EXPECT_EQ(files_in(folder.path), 0);
}

// The files of a run take their names together when it succeeds; a run that fails leaves
// every older file as it was, and no temporary.
TEST(WindowsFiles, PendingFilesTakeTheirNamesOnlyWhenTheRunSucceeds) {
  const Folder folder("pending");
  const auto made = [&](const std::string& name, const std::string& text) {
    OutputFile file;
    EXPECT_TRUE(file.open(folder / name, Placement::Temporary));
    EXPECT_TRUE(file.write(text));
    EXPECT_TRUE(file.complete());
    return file;
  };
  for (const int status : {1, 0}) {
    SCOPED_TRACE(status);
    for (const char* name : {"menu.png", "menu.pixels", "tune.wav"}) put(folder.path / name, "old");
    PendingFiles pending;
    pending.add(made("menu.png", "first"));
    pending.add(made("menu.png", "new"));  // the same shot again
    pending.remove_at_commit(folder / "menu.pixels");
    pending.add(made("tune.wav", "new"));
    EXPECT_EQ(read(folder.path / "menu.png"), "old");
    GameOutcome outcome{status == 0 ? GameEnd::Farewell : GameEnd::Error, status, ""};
    pending.finish(outcome, 0);
    EXPECT_EQ(outcome.status, status) << outcome.message;
    const std::string want = status == 0 ? "new" : "old";
    EXPECT_EQ(read(folder.path / "menu.png"), want);
    EXPECT_EQ(read(folder.path / "tune.wav"), want);
    EXPECT_EQ(fs::exists(folder.path / "menu.pixels"), status != 0);
    EXPECT_EQ(files_in(folder.path), status == 0 ? 2 : 3);
  }
}

}  // namespace
}  // namespace kalvorinth
