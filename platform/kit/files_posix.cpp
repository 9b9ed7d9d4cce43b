// SPDX-License-Identifier: MIT
// The program's files on the POSIX systems: the system's steps of files_system.h, opening an
// output, and telling files apart (files_windows.cpp is the Windows side).
#include "platform/kit/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/kit/files_system.h"
#include "platform/kit/printable.h"
#include "platform/kit/process.h"

namespace kalvorinth {
namespace {

// path with its symbolic links followed to the name the bytes land at, whether or not a
// file is there; a loop of links is followed no further than the system would.
std::string followed(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code not_a_link;
    const std::filesystem::path to = std::filesystem::read_symlink(path, not_a_link);
    if (not_a_link || to.empty()) break;
    path = to.is_absolute() ? to.string() : (std::filesystem::path(path).parent_path() / to).string();
  }
  return path;
}

}  // namespace

void treat_closed_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

bool OutputFile::open(const std::string& path, Placement placement) {
  begin(path, placement);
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
      temporary_ = file_system::temporary_beside(target_, "/");
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      // A second stop signal removes it before the program ends at once (process.h).
      if (fd_ >= 0) note_temporary(temporary_);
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

bool write_to_descriptor(int fd, std::string_view bytes, std::string& error) {
  if (file_system::write_all(fd, bytes)) return true;
  error = file_system::reason();
  return false;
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
  error = file_system::reason();
  return false;
}

bool make_folders(const std::string& path, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  if (!failure) return true;
  error = failure.message();
  return false;
}

// ---- The system's steps ----------------------------------------------------------

std::string file_system::reason() { return std::strerror(errno); }

bool file_system::write_all(int fd, std::string_view bytes, std::optional<std::uint64_t> offset) {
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

bool file_system::cut_at(int fd, std::uint64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)) == 0; }

// A close that a signal interrupted has closed the file all the same.
bool file_system::close_file(int fd) { return ::close(fd) == 0 || errno == EINTR; }

void file_system::close_abandoned(int fd, bool made, const std::string& target) {
  ::close(fd);
  if (made) ::unlink(target.c_str());
}

bool file_system::replace(const std::string& temporary, const std::string& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

void file_system::remove_temporary(const std::string& path) { ::unlink(path.c_str()); }

int file_system::open_input(const std::string& path, std::optional<std::uint64_t>& size, std::string& why) {
  const auto unfit = [](const struct stat& found) -> const char* {
    if (S_ISDIR(found.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(found.st_mode) && !S_ISFIFO(found.st_mode)) return "not a file or a pipe";
    return nullptr;
  };
  const auto refuse = [&](std::string reason) {
    why = std::move(reason);
    return -1;
  };
  // Looked at before it is opened: opening a device may do something of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return refuse(reason());
  if (const char* unfit_reason = unfit(st)) return refuse(unfit_reason);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(reason());
  std::string unfit_now;
  if (::fstat(fd, &st) != 0) unfit_now = reason();
  else if (const char* unfit_reason = unfit(st)) unfit_now = unfit_reason;
  if (!unfit_now.empty()) {
    ::close(fd);
    return refuse(unfit_now);
  }
  size.reset();
  if (S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

long long file_system::read_some(int fd, char* block, std::size_t length) {
  for (;;) {
    const ssize_t n = ::read(fd, block, length);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace kalvorinth
