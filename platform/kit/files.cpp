// SPDX-License-Identifier: MIT
#include "platform/kit/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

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

bool is_regular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t mib = 1024 * 1024;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0 || !temporary_.empty()) abandon();
}

bool OutputFile::open(const std::string& path, Placement placement) {
  if (fd_ >= 0 || !temporary_.empty()) abandon();
  path_ = path;
  placement_ = placement;
  written_ = 0;
  error_.clear();
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    fail_with_errno();
    return false;
  }
  if (placement == Placement::Temporary && (!exists || S_ISREG(st.st_mode))) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = temporary_name(path);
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
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (failed() || fd_ < 0) return false;
  if (!write_fully(fd_, bytes)) {
    const int reason = errno;
    // Only whole writes stay in a file written in place.
    if (placement_ == Placement::InPlace && is_regular(fd_)) cut_back(fd_, written_);
    errno = reason;
    fail_with_errno();
    return false;
  }
  written_ += bytes.size();
  return true;
}

bool OutputFile::write_at(std::uint64_t offset, std::string_view bytes) {
  if (failed() || fd_ < 0) return false;
  if (!write_fully(fd_, bytes, offset)) {
    fail_with_errno();
    return false;
  }
  written_ = std::max<std::uint64_t>(written_, offset + bytes.size());
  return true;
}

bool OutputFile::commit() {
  if (failed()) return false;
  if (fd_ < 0) {
    fail("cannot write " + printable_path(path_) + ": the file was not opened");
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  // A file system may report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) {
    fail_with_errno();
    return false;
  }
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      fail_with_errno();
      return false;
    }
    temporary_.clear();
  }
  return true;
}

void OutputFile::abandon() {
  if (fd_ >= 0) {
    // A file written through a link that will not be finished is emptied, so it does not
    // pass for whole; a file written in place keeps its whole writes.
    if (placement_ == Placement::Temporary && temporary_.empty() && is_regular(fd_)) cut_back(fd_, 0);
    ::close(fd_);
    fd_ = -1;
  }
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

bool same_file(const std::string& a, const std::string& b) {
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // for a file not made yet: its name in the folder
    bool operator==(const Identity&) const = default;
  };
  const auto identity = [](const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      id.device = st.st_dev;
      id.inode = st.st_ino;
      return id;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    id.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::stat(folder.c_str(), &st) == 0) {
      id.device = st.st_dev;
      id.inode = st.st_ino;
    } else {
      id.name = path;
    }
    return id;
  };
  return identity(a) == identity(b);
}

bool may_be_named(std::string_view path, std::string_view name) {
  const std::size_t slash = path.find_last_of('/');
  return (slash == std::string_view::npos ? path : path.substr(slash + 1)) == name;
}

bool make_folders(const std::string& path, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  if (!failure) return true;
  error = failure.message();
  return false;
}

}  // namespace kalvorinth
