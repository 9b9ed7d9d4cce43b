// SPDX-License-Identifier: MIT
#include "platform/kit/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "platform/kit/printable.h"

namespace kalvorinth {
namespace {

// Cuts a file back to its first length bytes. Called only on the way out of a failure or an
// abandoned file, whose own report stands whether or not the cut succeeds.
void cut_back(int fd, std::size_t length) {
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return;
}

std::string system_reason() { return std::strerror(errno); }

// A name beside path that nobody else uses: path.part-XXXXXX.
std::string temporary_name(const std::string& path) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = path + ".part-";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// All of bytes to fd, at offset when one is given; false with the reason in errno (a
// write that makes no progress is a full device).
bool write_fully(int fd, std::string_view bytes, std::optional<std::uint64_t> offset = std::nullopt) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* from = bytes.data() + done;
    const std::size_t left = bytes.size() - done;
    const ssize_t n = offset ? ::pwrite(fd, from, left, static_cast<off_t>(*offset + done)) : ::write(fd, from, left);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    return false;
  }
  return true;
}

// path with its symbolic links followed to the name the bytes land at, whether or not a
// file is there; a loop of links is followed no further than the system would.
std::string followed(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    if (target[0] != '/') {
      const std::size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return path;
}

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t mib = 1024 * 1024;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

void treat_closed_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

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

bool OutputFile::open(const std::string& path, Placement placement) {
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
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    fail_with_errno();
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A pipe, a terminal or a device: nothing to keep back.
    through_ = true;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) fail_with_errno();
    return fd_ >= 0;
  }
  target_ = followed(path);
  if (placement == Placement::Temporary) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = temporary_name(target_);
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temporary_.clear();
      fail_with_errno();
      return false;
    }
    // The file that replaces an old one keeps its permissions.
    if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
  }
  // In place: an older file stays as it was until the first write.
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    fail_with_errno();
    return false;
  }
  made_ = !exists;
  return true;
}

bool OutputFile::take_over() {
  if (taken_over_ || through_ || placement_ != Placement::InPlace) return true;
  taken_over_ = true;
  made_ = false;
  if (::ftruncate(fd_, 0) != 0) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (failed() || fd_ < 0 || !take_over()) return false;
  if (!write_fully(fd_, bytes)) {
    const int reason = errno;
    // Only whole writes stay in a file written in place.
    if (placement_ == Placement::InPlace && !through_) cut_back(fd_, written_);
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
  if (through_ || !write_fully(fd_, bytes, offset)) {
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
  // A file system may report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!complete()) return false;
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      fail_with_errno();
      return false;
    }
    temporary_.clear();
  }
  return true;
}

void OutputFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    // A file that open() made for nothing is not left behind.
    if (made_) ::unlink(target_.c_str());
  }
  made_ = false;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

void OutputFile::fail(const std::string& message) {
  if (failed()) return;
  error_ = message;
  abandon();
}

void OutputFile::fail_with_errno() { fail("cannot write " + printable_path(path_) + ": " + system_reason()); }

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  if (file.open(path, Placement::Temporary) && file.write(bytes) && file.commit()) return true;
  error = file.error();
  return false;
}

bool write_to_descriptor(int fd, std::string_view bytes, std::string& error) {
  if (write_fully(fd, bytes)) return true;
  error = system_reason();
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
  const auto unfit = [](const struct stat& found) -> const char* {
    if (S_ISDIR(found.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(found.st_mode) && !S_ISFIFO(found.st_mode)) return "not a file or a pipe";
    return nullptr;
  };
  // Looked at before it is opened: opening a device may do something of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return refuse(system_reason());
  if (const char* reason = unfit(st)) return refuse(reason);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(system_reason());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) return refuse(system_reason());
  if (const char* reason = unfit(st)) return refuse(reason);
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) return too_large();

  text.clear();
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse(system_reason());
    }
    // A file that grows, or a pipe, is read no further than the limit.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      text.clear();
      text.shrink_to_fit();
      return too_large();
    }
    text.append(block, static_cast<std::size_t>(n));
  }
  return true;
}

FileIdentity file_identity(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.file = static_cast<std::uint64_t>(st.st_ino);
    return id;
  }
  // Not made yet: where it would be made, at the end of its links.
  const std::string target = followed(path);
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  if (::stat(folder.c_str(), &st) == 0) {
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.file = static_cast<std::uint64_t>(st.st_ino);
    id.name = slash == std::string::npos ? target : target.substr(slash + 1);
  } else {
    std::error_code ec;
    id.name = std::filesystem::absolute(target, ec).lexically_normal().string();
  }
  return id;
}

bool remove_regular_file(const std::string& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(path.c_str()) == 0) return true;
  error = system_reason();
  return false;
}

bool make_folders(const std::string& path, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  if (!failure) return true;
  error = failure.message();
  return false;
}

}  // namespace kalvorinth
