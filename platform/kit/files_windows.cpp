// SPDX-License-Identifier: MIT
// The program's files on Windows (files.cpp is the POSIX side). Names are UTF-8 and reach
// the system as UTF-16, whatever the code page; every file is binary, so no '\r' is added to
// a line; a temporary replaces the file under its name in one move that is written through
// to the disk; two names are one file when the volume's serial number and the file's index
// on it agree; '/' and '\' both separate folders, and names differ only when they differ in
// more than case.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"

namespace kalvorinth {
namespace {

// The system's error as the C library's error number, so that messages read as they do on
// other systems ("No such file or directory"); one without a match is EIO.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_NO_UNICODE_TRANSLATION: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EIO;
  }
}

void set_errno_from_system() { errno = errno_of(::GetLastError()); }

std::string system_reason() { return std::strerror(errno); }

// A UTF-8 name as the system takes it. A name that is not UTF-8 is refused (EINVAL) rather
// than opened as another name.
std::optional<std::wstring> wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  if (length == 0 || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data(), length) == 0) {
    errno = EINVAL;
    return std::nullopt;
  }
  return text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// What a name is before it is opened; Missing with errno set when there is nothing there.
enum class Kind : std::uint8_t { Missing, Folder, Regular, Pipe, Other };

Kind kind_of(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A device (NUL, CON) or a pipe may have no attributes: what it is shows once opened.
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE) {
      errno = errno_of(error);
      return Kind::Missing;
    }
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Kind::Folder;
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Kind::Other;  // a link: written through, as on other systems
  }
  // Opened without the right to read or write, which does nothing to a device.
  const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return errno == ENOENT ? Kind::Missing : Kind::Other;
  }
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  return type == FILE_TYPE_DISK ? Kind::Regular : type == FILE_TYPE_PIPE ? Kind::Pipe : Kind::Other;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool is_regular(int fd) { return ::GetFileType(handle_of(fd)) == FILE_TYPE_DISK; }

// Cuts a file back to its first length bytes, on the way out of a failure whose own report
// stands whether or not the cut succeeds.
void cut_back(int fd, std::uint64_t length) { (void)::_chsize_s(fd, static_cast<__int64>(length)); }

// A name beside path that nobody else uses: path.part-XXXXXX.
std::string temporary_name(const std::string& path) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // names differ in more than case
  std::random_device random;
  std::string name = path + ".part-";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// All of bytes to fd, at offset when one is given (and then back where it was); false with
// the reason in errno (a write that makes no progress is a full device).
bool write_fully(int fd, std::string_view bytes, std::optional<std::uint64_t> offset = std::nullopt) {
  __int64 resume = -1;
  if (offset) {
    resume = ::_telli64(fd);
    if (resume < 0 || ::_lseeki64(fd, static_cast<__int64>(*offset), SEEK_SET) < 0) return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    const int n = ::_write(fd, bytes.data() + done, chunk);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) errno = ENOSPC;
    return false;
  }
  return resume < 0 || ::_lseeki64(fd, resume, SEEK_SET) >= 0;
}

// All of bytes to a console, as UTF-16: a console shows bytes in its own code page.
bool write_to_console(HANDLE console, std::string_view bytes) {
  const std::optional<std::wstring> text = wide(std::string(bytes));
  if (!text) return false;
  std::size_t done = 0;
  while (done < text->size()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text->size() - done, 8192));
    if (!::WriteConsoleW(console, text->data() + done, chunk, &written, nullptr) || written == 0) {
      set_errno_from_system();
      return false;
    }
    done += written;
  }
  return true;
}

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t mib = 1024 * 1024;
  if (bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::wstring in_capitals(std::wstring name) {
  if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(std::min<std::size_t>(name.size(), MAXDWORD)));
  return name;
}

// A name as the system completes it (the current folder before it, '.' and '..' gone, '\'
// between folders), in capitals.
std::wstring full_name(const std::wstring& name) {
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return in_capitals(name);
  full.resize(length);
  return in_capitals(full);
}

constexpr int output_flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;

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
  const std::optional<std::wstring> name = wide(path);
  if (!name) {
    fail_with_errno();
    return false;
  }
  const Kind kind = kind_of(*name);
  if (kind == Kind::Folder) {
    errno = EISDIR;
    fail_with_errno();
    return false;
  }
  if (placement == Placement::Temporary && (kind == Kind::Missing || kind == Kind::Regular)) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = temporary_name(path);
      fd_ = ::_wopen(wide(temporary_)->c_str(), output_flags | _O_EXCL, _S_IREAD | _S_IWRITE);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temporary_.clear();
      fail_with_errno();
      return false;
    }
    return true;
  }
  fd_ = ::_wopen(name->c_str(), output_flags | _O_TRUNC, _S_IREAD | _S_IWRITE);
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
  if (::_close(fd) != 0) {
    fail_with_errno();
    return false;
  }
  if (!temporary_.empty()) {
    // Over the old file, if there is one, and on the disk before the move returns.
    if (!::MoveFileExW(wide(temporary_)->c_str(), wide(path_)->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      set_errno_from_system();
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
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::_wunlink(wide(temporary_)->c_str());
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
  DWORD mode = 0;
  const HANDLE handle = handle_of(fd);
  if (::GetConsoleMode(handle, &mode) ? write_to_console(handle, bytes) : write_fully(fd, bytes)) return true;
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
  const std::optional<std::wstring> name = wide(path);
  if (!name) return refuse(system_reason());
  // Looked at before it is opened: opening a device may do something of its own.
  switch (kind_of(*name)) {
    case Kind::Missing: return refuse(system_reason());
    case Kind::Folder: return refuse(std::strerror(EISDIR));
    case Kind::Other: return refuse("not a file or a pipe");
    case Kind::Regular:
    case Kind::Pipe: break;
  }
  const int fd = ::_wopen(name->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return refuse(system_reason());
  struct Closer {
    int fd;
    ~Closer() { ::_close(fd); }
  } closer{fd};
  const bool regular = is_regular(fd);
  if (regular) {
    const __int64 size = ::_filelengthi64(fd);
    if (size < 0) return refuse(system_reason());
    if (static_cast<std::uint64_t>(size) > limit) return too_large();
    text.reserve(static_cast<std::size_t>(size) + 1);
  }

  text.clear();
  char block[65536];
  for (;;) {
    const int n = ::_read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) return refuse(system_reason());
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

bool may_be_named(std::string_view path, std::string_view name) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // Case is compared in ASCII only: a name it misses outside ASCII is still found by
  // same_file, which shot names (ASCII) never need.
  return std::equal(last.begin(), last.end(), name.begin(), name.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

bool make_folders(const std::string& path, std::string& error) {
  const std::optional<std::wstring> name = wide(path);
  std::error_code failure;
  if (name) std::filesystem::create_directories(*name, failure);
  if (name && !failure) return true;
  error = name ? failure.message() : system_reason();
  return false;
}

bool same_file(const std::string& a, const std::string& b) {
  struct Identity {
    DWORD volume = 0;
    std::uint64_t index = 0;
    std::wstring name;  // for a file not made yet: its name in the folder, in capitals
    bool operator==(const Identity&) const = default;
  };
  const auto found = [](const std::wstring& name, Identity& id) {
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    id.volume = information.dwVolumeSerialNumber;
    id.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return known;
  };
  const auto identity = [&](const std::string& path) {
    Identity id;
    const std::optional<std::wstring> name = wide(path);
    if (!name) {
      id.name = L"?";
      return id;
    }
    if (found(*name, id)) return id;
    // The folder ends at the last separator, or after a drive's colon ("C:name").
    std::size_t end = path.size();
    while (end > 0 && !is_separator(path[end - 1]) && !(end == 2 && path[1] == ':')) --end;
    std::string folder = path.substr(0, end);
    const std::optional<std::wstring> file = wide(path.substr(end));
    id.name = in_capitals(file ? *file : L"?");
    // A folder of separators alone, or a drive's, is looked at as itself; others without
    // their last separator.
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '.';
    else if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':')) folder.pop_back();
    const std::optional<std::wstring> folder_name = wide(folder);
    if (!folder_name || !found(*folder_name, id)) {
      // Without its folder: the whole name, as the system would complete it.
      id = Identity{};
      id.name = full_name(*name);
    }
    return id;
  };
  return identity(a) == identity(b);
}

}  // namespace kalvorinth
