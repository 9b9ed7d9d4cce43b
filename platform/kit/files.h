// SPDX-License-Identifier: MIT
#pragma once
// The program's own files: every output written with checked writes and never left half
// made, every input read within a bound. Each failure is one message naming the file and
// the system's reason ("cannot write shots/menu.png: No space left on device").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvorinth {

// Where an output is written while it is being made.
enum class Placement : std::uint8_t {
  // Under a temporary name beside it (NAME.part-XXXXXX), renamed over NAME by commit():
  // until then NAME keeps what it held. Shots and sound files.
  Temporary,
  // At its name as it goes, each write() reaching the system at once, so that a reader
  // or a crash sees all that was written: a failed write is cut back off the file, which
  // keeps only whole writes (whole lines of a trace). Traces and recordings.
  InPlace,
};

// One output file. A device or a pipe (/dev/stdout, /dev/null, a FIFO) and a symbolic
// link are written through at once, whatever the placement. The first failure is kept
// in error(); every later call does nothing and reports failure. A file neither committed
// nor abandoned is abandoned when the object goes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool open(const std::string& path, Placement placement);
  bool is_open() const { return fd_ >= 0; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // All of bytes, or a failure.
  bool write(std::string_view bytes);
  // Bytes over what was written at offset (a header whose sizes are known at the end).
  bool write_at(std::uint64_t offset, std::string_view bytes);
  // The file is whole: closes it and, for a temporary, renames it to its name.
  bool commit();
  // The file will not be finished: a temporary is removed; a device is closed.
  void abandon();
  // Makes the object fail with message, abandoning the file (a sound file too long for
  // its format, say). Does nothing after a first failure.
  void fail(const std::string& message);

 private:
  void fail_with_errno();
  void close_quietly();

  std::string path_;
  std::string temporary_;  // empty when writing at path_ itself
  Placement placement_ = Placement::Temporary;
  int fd_ = -1;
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

// Makes the folder at path and those above it that are missing. False, with the system's
// reason in error, when it cannot.
bool make_folders(const std::string& path, std::string& error);

// Whether two paths name the same file, existing or about to be made (the same folder
// and name); a symbolic link is the file it leads to.
bool same_file(const std::string& a, const std::string& b);

// Whether the last part of path is name, so that path may name a file of that name in some
// folder: a quick look before same_file. On Windows '\' separates too, and case is not
// looked at.
bool may_be_named(std::string_view path, std::string_view name);

}  // namespace kalvorinth
