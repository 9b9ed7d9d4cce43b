// SPDX-License-Identifier: MIT
#pragma once
// The program's own files: every output written with checked writes and never left half
// made, every input read within a bound. Each failure is one message naming the file and
// the system's reason ("cannot write shots/menu.png: No space left on device").
//
// Where an output's bytes go:
// - A name that leads to a regular file, or to none yet, through any symbolic links: the
//   file at the end of the links is the one made or replaced, as its Placement says; the
//   links stay and lead to it.
// - A pipe, a terminal or another device (/dev/stdout, /dev/null, a FIFO): written through
//   at once, whatever the placement; nothing is kept back and write_at() cannot reach
//   back (rewritable() is false).
// - A pipe whose reader has gone fails the write with the system's reason ("Broken pipe"),
//   as a full disk does, once treat_closed_pipes_as_errors() has been called.
//
// What this form keeps, each part for a promise of the outputs:
// - Two placements. A temporary renamed over its name at commit: no older file is lost, as
//   a shot, the sound file and the review take their names whole and only when the run
//   succeeds. In place, each write reaching the file at once: a failing or killed run's
//   trace and recording are kept, up to their last whole line or key (a failed write is
//   cut back off), and an older one stays until the first write.
// - complete() apart from commit(): the run's PendingFiles (run_output.h) rename a set
//   together at the end, or none of it.
// - Links followed by hand (files_posix.cpp): a rename onto a link's name would replace
//   the link, so the temporary goes beside the file the link leads to.
// - write_at() and rewritable(): a WAV file's sizes are written last into a file, and a
//   stream's sizes go first into a pipe.
// - file_identity(): one file named twice among the outputs is refused whatever its names
//   (a link, a hard link, "./", a file not made yet).
// - The system's steps behind files_system.h, for Windows' rules differ (see there).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvorinth {

// From here on a write to a pipe or a socket whose reader has gone fails with the system's
// reason instead of ending the program. The program's first step, on every surface.
void treat_closed_pipes_as_errors();

// Where an output is written while it is being made.
enum class Placement : std::uint8_t {
  // Under a temporary name in its folder (kalvorinth.part-XXXXXX, short whatever NAME's
  // length), renamed over NAME by commit():
  // until then NAME keeps what it held, and abandon() removes the temporary. Shots and
  // sound files.
  Temporary,
  // At its name as it goes, each write() reaching the system at once, so that a reader
  // or a crash sees all that was written. open() makes the file where there is none and
  // leaves an older one as it was: the first write (or commit()) empties it. A file that
  // open() made and nothing was written to is removed again by abandon(). A failed write
  // is cut back off the file, which keeps only whole writes (whole lines of a trace).
  // Traces and recordings.
  InPlace,
};

// One output file. The first failure is kept in error(); every later call does nothing
// and reports failure. A file neither committed nor abandoned is abandoned when the object
// goes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  bool open(const std::string& path, Placement placement);
  bool is_open() const { return fd_ >= 0; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The name given to open().
  const std::string& path() const { return path_; }
  // Whether write_at() can reach back into what was written: a regular file, not a pipe,
  // a terminal or a device.
  bool rewritable() const { return !through_; }

  // All of bytes, or a failure.
  bool write(std::string_view bytes);
  // Bytes over what was written at offset (a header whose sizes are known at the end);
  // only where rewritable().
  bool write_at(std::uint64_t offset, std::string_view bytes);
  // The file is written: it is closed and checked, and a temporary waits under its
  // temporary name for commit() or abandon().
  bool complete();
  // The file is whole: completes it and, for a temporary, renames it to its name.
  bool commit();
  // The file will not be finished: a temporary is removed (an older file of its name
  // stays as it was); a device is closed.
  void abandon();
  // Makes the object fail with message, abandoning the file (a sound file too long for
  // its format, say). Does nothing after a first failure.
  void fail(const std::string& message);

 private:
  // Lets go of any file it had and starts afresh at path; the first step of open().
  void begin(const std::string& path, Placement placement);
  void fail_with_errno();
  // An in-place file takes over from an older one at its first write.
  bool take_over();

  std::string path_;
  std::string target_;     // where the bytes land: path_ with its links followed
  std::string temporary_;  // empty when writing at target_ itself
  Placement placement_ = Placement::Temporary;
  int fd_ = -1;
  bool through_ = false;   // a pipe, a terminal or a device: written through at once
  bool made_ = false;      // an in-place file that open() made
  bool taken_over_ = false;
  bool completed_ = false;
  std::uint64_t written_ = 0;  // bytes the file holds, for cutting back a failed write
  std::string error_;
};

// The whole of bytes as the file at path, under a temporary name until complete. False,
// with the message in error, when it cannot be written.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error);

// All of bytes to an open descriptor (standard output), or false with the system's reason.
bool write_to_descriptor(int fd, std::string_view bytes, std::string& error);

// Reads an input of the program. It must be a regular file or a pipe (not a folder or a
// device) and hold at most limit bytes; a larger one is refused without being read whole.
// what names it in messages ("the script"). False, with a one-line message in error.
bool read_input_file(const std::string& path, const char* what, std::size_t limit, std::string& text,
                     std::string& error);

// Removes the regular file at path, if there is one; a symbolic link, a folder or a device
// of that name stays. False, with the system's reason in error, when it cannot.
bool remove_regular_file(const std::string& path, std::string& error);

// Makes the folder at path and those above it that are missing. False, with the system's
// reason in error, when it cannot.
bool make_folders(const std::string& path, std::string& error);

// Where the bytes written to a path land: the file it names (through its symbolic links,
// and whatever other names it has), or for a file not made yet the folder it would be
// made in and its name there. Two paths of one identity are one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::string name;  // a file not made yet: its name in the folder (or its whole path,
                     // lexically tidied, when the folder is not there either)
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity file_identity(const std::string& path);
inline bool same_file(const std::string& a, const std::string& b) { return file_identity(a) == file_identity(b); }

}  // namespace kalvorinth
