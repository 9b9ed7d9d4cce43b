// SPDX-License-Identifier: MIT
// The program's files on every system: what is kept back, cut back, committed or removed,
// and how an input is bounded. The system's own steps are in files_system.h (its POSIX and
// Windows sides); opening an output, and telling files apart, are there too, beside them.
#include "platform/kit/files.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "platform/kit/files_system.h"
#include "platform/kit/printable.h"
#include "platform/kit/process.h"

namespace kalvorinth {
namespace {

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t mib = 1024 * 1024;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

// In the folder of target, under a name of its own that is short whatever target's is, so
// that any name the file system takes can be written (a suffix on target's own name would
// refuse the longest). Of small letters and digits: names that differ only in case are one
// name on some systems.
std::string file_system::temporary_beside(const std::string& target, std::string_view separators) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::size_t end = target.find_last_of(separators);
  std::string name = target.substr(0, end == std::string::npos ? 0 : end + 1) + "kalvorinth.part-";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0 || !temporary_.empty()) abandon();
  path_ = std::move(other.path_);
  target_ = std::move(other.target_);
  temporary_ = std::exchange(other.temporary_, {});
  placement_ = other.placement_;
  fd_ = std::exchange(other.fd_, -1);
  through_ = other.through_;
  made_ = std::exchange(other.made_, false);
  taken_over_ = other.taken_over_;
  completed_ = other.completed_;
  written_ = other.written_;
  error_ = std::move(other.error_);
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 || !temporary_.empty()) abandon();
}

void OutputFile::begin(const std::string& path, Placement placement) {
  if (fd_ >= 0 || !temporary_.empty()) abandon();
  path_ = path;
  target_ = path;
  placement_ = placement;
  through_ = false;
  made_ = false;
  taken_over_ = false;
  completed_ = false;
  written_ = 0;
  error_.clear();
}

bool OutputFile::take_over() {
  if (taken_over_ || through_ || placement_ != Placement::InPlace) return true;
  taken_over_ = true;
  made_ = false;
  if (!file_system::cut_at(fd_, 0)) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (failed() || fd_ < 0 || !take_over()) return false;
  if (!file_system::write_all(fd_, bytes)) {
    const int reason = errno;
    // Only whole writes stay in a file written in place (the failure's own report stands
    // whether or not the cut succeeds).
    if (placement_ == Placement::InPlace && !through_) (void)file_system::cut_at(fd_, written_);
    errno = reason;
    fail_with_errno();
    return false;
  }
  written_ += bytes.size();
  return true;
}

bool OutputFile::write_at(std::uint64_t offset, std::string_view bytes) {
  if (failed() || fd_ < 0 || !take_over()) return false;
  if (through_) errno = ESPIPE;
  if (through_ || !file_system::write_all(fd_, bytes, offset)) {
    fail_with_errno();
    return false;
  }
  written_ = std::max<std::uint64_t>(written_, offset + bytes.size());
  return true;
}

bool OutputFile::complete() {
  if (failed()) return false;
  if (completed_) return true;
  if (fd_ < 0) {
    fail("cannot write " + printable_path(path_) + ": the file was not opened");
    return false;
  }
  if (!take_over()) return false;
  const int fd = std::exchange(fd_, -1);
  completed_ = true;
  if (!file_system::close_file(fd)) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!complete()) return false;
  if (!temporary_.empty()) {
    if (!file_system::replace(temporary_, target_)) {
      fail_with_errno();
      return false;
    }
    forget_temporary(std::exchange(temporary_, {}));
  }
  return true;
}

void OutputFile::abandon() {
  if (fd_ >= 0) file_system::close_abandoned(std::exchange(fd_, -1), made_, target_);
  made_ = false;
  if (!temporary_.empty()) {
    file_system::remove_temporary(temporary_);
    forget_temporary(std::exchange(temporary_, {}));
  }
}

void OutputFile::fail(const std::string& message) {
  if (failed()) return;
  error_ = message;
  abandon();
}

void OutputFile::fail_with_errno() { fail("cannot write " + printable_path(path_) + ": " + file_system::reason()); }

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  if (file.open(path, Placement::Temporary) && file.write(bytes) && file.commit()) return true;
  error = file.error();
  return false;
}

bool read_input_file(const std::string& path, const char* what, std::size_t limit, std::string& text,
                     std::string& error) {
  const std::string lead = std::string("cannot read ") + what + " " + printable_path(path) + ": ";
  const auto refuse = [&](const std::string& reason) {
    error = lead + reason;
    return false;
  };
  const auto too_large = [&] { return refuse("larger than " + size_in_words(limit) + ", the most it may hold"); };
  std::optional<std::uint64_t> size;
  std::string why;
  const int fd = file_system::open_input(path, size, why);
  if (fd < 0) return refuse(why);
  struct Closer {
    int fd;
    ~Closer() { (void)file_system::close_file(fd); }
  } closer{fd};
  if (size && *size > limit) return too_large();

  text.clear();
  if (size) text.reserve(static_cast<std::size_t>(*size) + 1);
  // On the heap: the run's stack may be small.
  std::vector<char> block(65536);
  for (;;) {
    const long long n = file_system::read_some(fd, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) return refuse(file_system::reason());
    // A file that grows, or a pipe, is read no further than the limit.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      text.clear();
      text.shrink_to_fit();
      return too_large();
    }
    text.append(block.data(), static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace kalvorinth
