// SPDX-License-Identifier: MIT
// The kit's files, on every system (this suite runs natively and, cross-built, under wine):
// an output never shows half made under its name and never loses an older file, one file
// is known by any of its names, and text from outside is printed safely. A case that a
// system does otherwise says so where it differs (WINDOWS: ...; POSIX: ...). What a full
// disk, a device, a link or a huge input does to the whole program is tried by
// tests/cli/run (and tests/windows/cli-rows).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/run_output.h"
#include "platform/kit/wav_file.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool windows = true;
constexpr const char* separator = "\\";
#else
constexpr bool windows = false;
constexpr const char* separator = "/";
#endif

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// A folder of the test's own, and its name in UTF-8 as the program is given names, with
// the system's separators.
struct Folder {
  fs::path path;
  std::string utf8;
  explicit Folder(const std::string& name) {
    path = fs::path(testing::TempDir()) / ("kalvorinth-files-" + name);
    fs::remove_all(path);
    fs::create_directories(path);
    utf8 = kalvorinth::utf8(path.make_preferred());
  }
  ~Folder() { fs::remove_all(path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return utf8 + separator + name; }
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

// A pipe of the test's own that the test reads: POSIX: pipe(), named by /dev/fd; WINDOWS: a
// named pipe.
struct Pipe {
  std::string name;
#ifdef _WIN32
  HANDLE reader;
  explicit Pipe(const std::string& what)
      : name("\\\\.\\pipe\\kalvorinth-" + what + "-" + std::to_string(::GetCurrentProcessId())),
        reader(::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                  nullptr)) {}
  bool made() const { return reader != INVALID_HANDLE_VALUE; }
  std::string read(std::size_t size) const {
    std::string bytes(size, '\0');
    DWORD got = 0;
    if (!::ReadFile(reader, bytes.data(), static_cast<DWORD>(size), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
  }
  void close_reader() {
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    reader = INVALID_HANDLE_VALUE;
  }
  ~Pipe() { close_reader(); }
#else
  int ends[2] = {-1, -1};
  explicit Pipe(const std::string&) {
    if (::pipe(ends) == 0) name = "/dev/fd/" + std::to_string(ends[1]);
  }
  bool made() const { return ends[1] >= 0; }
  std::string read(std::size_t size) const {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(ends[0], bytes.data() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }
  void close_reader() {
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = -1;
  }
  ~Pipe() {
    close_reader();
    if (ends[1] >= 0) ::close(ends[1]);
  }
#endif
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

const char* const null_device = windows ? "NUL" : "/dev/null";

TEST(OutputFile, TheNameKeepsItsOldFileUntilTheNewOneIsWhole) {
  const Folder folder("temporary");
  const fs::path path = folder.path / "menu.txt";
  put(path, "old\n");
#ifndef _WIN32
  ::chmod(path.c_str(), 0640);  // POSIX: the new file keeps the old one's permissions
#endif
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "menu.txt", Placement::Temporary));
    ASSERT_TRUE(file.write("new\nlines\n"));
    ASSERT_TRUE(file.write_at(0, "NEW"));
    ASSERT_TRUE(file.write("more"));
    EXPECT_TRUE(file.rewritable());
    EXPECT_EQ(read(path), "old\n");
    EXPECT_EQ(files_in(folder.path), 2);  // the temporary beside it
    ASSERT_TRUE(file.commit()) << file.error();
  }
  // Byte for byte (WINDOWS: no '\r' before a '\n'), and a write after write_at() goes at
  // the end.
  EXPECT_EQ(read(path), "NEW\nlines\nmore");
  EXPECT_EQ(files_in(folder.path), 1);
  if (!windows) {
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  // One that is not finished leaves nothing behind, and the old file as it was.
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "menu.txt", Placement::Temporary));
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_EQ(read(path), "NEW\nlines\nmore");
  EXPECT_EQ(files_in(folder.path), 1);
}

// Any name the file system takes is written, the longest too: the temporary's name is its
// own, not the file's name with more after it.
TEST(OutputFile, TheLongestNameIsWrittenUnderATemporaryToo) {
  const Folder folder("longest");
  const std::string name = std::string(251, 'n') + ".wav";  // 255 bytes
  put(folder.path / name, "old");
  OutputFile file;
  ASSERT_TRUE(file.open(folder / name, Placement::Temporary)) << file.error();
  ASSERT_TRUE(file.write("new"));
  EXPECT_EQ(read(folder.path / name), "old");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(read(folder.path / name), "new");
  EXPECT_EQ(files_in(folder.path), 1);
}

TEST(OutputFile, InPlaceEachWriteReachesTheFileAtOnceAndAnOlderOneStaysUntilThen) {
  const Folder folder("in-place");
  const fs::path path = folder.path / "trace.jsonl";
  put(path, "old trace\n");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(folder / "trace.jsonl", Placement::InPlace));
    EXPECT_EQ(read(path), "old trace\n");
    ASSERT_TRUE(file.write("{\"event\":\"question\"}\n"));
    EXPECT_EQ(read(path), "{\"event\":\"question\"}\n");
    EXPECT_EQ(files_in(folder.path), 1);
    ASSERT_TRUE(file.commit());
  }
  // Opened and let go before a write: an older file stays as it was, one that open()
  // made goes again.
  put(path, "old trace\n");
  {
    OutputFile older, made;
    ASSERT_TRUE(older.open(folder / "trace.jsonl", Placement::InPlace));
    ASSERT_TRUE(made.open(folder / "recording.script", Placement::InPlace));
    EXPECT_TRUE(fs::exists(folder.path / "recording.script"));
  }
  EXPECT_EQ(read(path), "old trace\n");
  EXPECT_FALSE(fs::exists(folder.path / "recording.script"));
}

#ifndef _WIN32
// A symbolic link leads to the file that is made or replaced; the link itself stays.
// POSIX only: Windows makes links only for an administrator or in developer mode, and
// wine's are the POSIX system's, which tests/windows/cli-rows tries through the program.
TEST(OutputFile, ALinkLeadsToTheFileReplaced) {
  const Folder folder("links");
  fs::create_directory(folder.path / "elsewhere");
  put(folder.path / "elsewhere" / "old.wav", "old");
  fs::create_symlink("elsewhere/old.wav", folder.path / "link.wav");
  fs::create_symlink(folder.path / "elsewhere" / "new.wav", folder.path / "dangling.wav");
  for (const Placement placement : {Placement::Temporary, Placement::InPlace}) {
    for (const char* name : {"link.wav", "dangling.wav"}) {
      SCOPED_TRACE(name);
      OutputFile file;
      ASSERT_TRUE(file.open(folder / name, placement));
      ASSERT_TRUE(file.write("new"));
      EXPECT_TRUE(file.rewritable());
      if (placement == Placement::Temporary) {
        EXPECT_NE(read(folder.path / name), "new");  // not yet
      }
      ASSERT_TRUE(file.commit()) << file.error();
      EXPECT_TRUE(fs::is_symlink(folder.path / name));
      EXPECT_EQ(read(folder.path / name), "new");
    }
    EXPECT_EQ(files_in(folder.path / "elsewhere"), 2);  // old.wav and new.wav, no temporary
    fs::remove(folder.path / "elsewhere" / "new.wav");
  }
}
#endif

// A pipe or a device is written through at once and cannot be written again at its start;
// once a pipe's reader has gone, a write fails with the system's reason (WINDOWS: the
// reason a POSIX system gives), as a full disk's does.
TEST(OutputFile, APipeIsWrittenThroughAndItsClosingIsAWriteError) {
  treat_closed_pipes_as_errors();
  Pipe pipe("closed");
  ASSERT_TRUE(pipe.made());
  OutputFile file;
  ASSERT_TRUE(file.open(pipe.name, Placement::Temporary)) << file.error();
  EXPECT_FALSE(file.rewritable());
  ASSERT_TRUE(file.write("RIFF"));
  EXPECT_EQ(pipe.read(4), "RIFF");
  pipe.close_reader();
  EXPECT_FALSE(file.write("more"));
  EXPECT_EQ(file.error(), "cannot write " + pipe.name + ": Broken pipe");

  OutputFile null;
  ASSERT_TRUE(null.open(null_device, Placement::Temporary));
  EXPECT_FALSE(null.rewritable());
  EXPECT_TRUE(null.write("anything"));
  EXPECT_FALSE(null.write_at(0, "x"));
  std::string error;
  EXPECT_TRUE(write_whole_file(null_device, "x", error)) << error;
}

// A sound file into a pipe carries a stream's sizes, as it cannot be written again at its
// start.
TEST(OutputFile, ASoundFileIntoAPipeHasAStreamsSizes) {
  Pipe pipe("wav");
  ASSERT_TRUE(pipe.made());
  PendingFiles pending;
  WavFile wav(100, pending);
  std::string error;
  ASSERT_TRUE(wav.open(pipe.name, error)) << error;
  const std::string header = pipe.read(44);
  EXPECT_EQ(header, audio::streamed_wav_header(audio::wav_rate));
  EXPECT_EQ(header.substr(4, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(header.substr(40, 4), "\xFF\xFF\xFF\xFF");
}

// Names are UTF-8 (WINDOWS: whatever the code page; '/' separates folders as '\' does).
TEST(OutputFile, NamesAreUtf8) {
  const Folder folder("names");
  const std::string omega = "\xCE\xA9";  // U+03A9
  const fs::path shots = folder.path / fs::path(u8"shots-\u03A9");
  const fs::path menu = shots / fs::path(u8"menu-\u03A9.png");
  std::string error;
  ASSERT_TRUE(make_folders(folder / ("shots-" + omega + separator + "deeper"), error)) << error;
  ASSERT_TRUE(write_whole_file(folder / ("shots-" + omega + separator + "menu-" + omega + ".png"), "\x89PNG\r\n\x1a\n",
                               error))
      << error;
  EXPECT_TRUE(fs::is_directory(shots / "deeper"));
  EXPECT_EQ(read(menu), "\x89PNG\r\n\x1a\n");
  std::string text;
  ASSERT_TRUE(read_input_file(folder / ("shots-" + omega + "/menu-" + omega + ".png"), "the script", 100, text, error))
      << error;
  EXPECT_EQ(text.size(), 8u);
  ASSERT_TRUE(remove_regular_file(folder / ("shots-" + omega + separator + "menu-" + omega + ".png"), error)) << error;
  EXPECT_FALSE(fs::exists(menu));
}

// Two names are one file when the bytes written to them land in one place. WINDOWS: by the
// volume's serial number and the file's index there (its stat() says inode 0 for every
// file), names in any case, either separator.
TEST(SameFile, OneFileByAnyOfItsNames) {
  const Folder folder("same");
  put(folder.path / "a.jsonl", "x");
  put(folder.path / "b.script", "y");
  fs::create_directory(folder.path / "sub");
  fs::create_hard_link(folder.path / "a.jsonl", folder.path / "sub" / "hard");
  if (!windows) fs::create_symlink(folder.path / "a.jsonl", folder.path / "link");
  if (!windows) fs::create_symlink(folder.path / "new.wav", folder.path / "dangling");
  enum class On { Both, Windows, Posix };
  struct Case {
    std::string a, b;
    bool same;
    On on = On::Both;
  };
  std::string slashed = folder.utf8;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string up = std::string("sub") + separator + ".." + separator;
  const Case cases[] = {
      {folder / "a.jsonl", folder / "b.script", false},  // two files, whatever their numbers
      {folder / "a.jsonl", folder / (up + "a.jsonl"), true},
      {folder / "a.jsonl", folder / ("sub" + std::string(separator) + "hard"), true},  // another name of it
      {folder / "a.jsonl", folder / "sub", false},
      {folder / "a.jsonl", folder / "link", true, On::Posix},
      {folder / "a.jsonl", folder / "A.JSONL", true, On::Windows},
      {folder / "a.jsonl", slashed + "/a.jsonl", true, On::Windows},
      {folder / "new.wav", folder / (up + "new.wav"), true},  // not made yet
      {folder / "new.wav", folder / "new.jsonl", false},
      {folder / "new.wav", folder / ("sub" + std::string(separator) + "new.wav"), false},
      {folder / "new.wav", folder / "dangling", true, On::Posix},  // a link to where it will be
      {folder / "new.wav", slashed + "/NEW.wav", true, On::Windows},
      {folder / "none" + separator + "x.wav", folder / "none" + separator + "." + separator + "x.wav", true},  // nor its folder
      {folder / "none" + separator + "x.wav", folder / "none" + separator + "y.wav", false},
  };
  for (const Case& c : cases) {
    if (c.on == (windows ? On::Posix : On::Windows)) continue;
    EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
  }
}

TEST(OutputFile, FailuresNameTheFileAsTypedAndTheReason) {
  const Folder folder("failures");
  const std::string missing = folder / "missing" + separator + "x.png";
  std::string error;
  EXPECT_FALSE(write_whole_file(missing, "x", error));
  EXPECT_EQ(error, "cannot write " + missing + ": No such file or directory");
  EXPECT_FALSE(write_whole_file(folder.utf8, "x", error));
  EXPECT_EQ(error, "cannot write " + folder.utf8 + ": Is a directory");
  if (!windows) {  // POSIX: a device that is always full
    EXPECT_FALSE(write_whole_file("/dev/full", "x", error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  }
  std::string text;
  EXPECT_FALSE(read_input_file(null_device, "the script", 100, text, error));
  EXPECT_EQ(error, std::string("cannot read the script ") + null_device + ": not a file or a pipe");
  EXPECT_FALSE(read_input_file(folder / "none.script", "the script", 100, text, error));
  EXPECT_EQ(error, "cannot read the script " + (folder / "none.script") + ": No such file or directory");
  put(folder.path / "big.script", std::string(101, 'x'));
  EXPECT_FALSE(read_input_file(folder / "big.script", "the script", 100, text, error));
  EXPECT_EQ(error, "cannot read the script " + (folder / "big.script") + ": larger than 100 bytes, the most it may hold");
  fs::remove(folder.path / "big.script");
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
TEST(PendingFiles, TakeTheirNamesOnlyWhenTheRunSucceeds) {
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
