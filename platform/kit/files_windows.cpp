// SPDX-License-Identifier: MIT
// The program's files on Windows: the system's steps of files_system.h, opening an output,
// and telling files apart (files_posix.cpp is the POSIX side). Names are UTF-8 and reach
// the system as UTF-16, whatever the code page; every file is binary, so no '\r' is added to
// a line; a temporary replaces the file under its name in one move that is written through
// to the disk; two names are one file when the volume's serial number and the file's index
// on it agree; '/' and '\' both separate folders, and names differ only when they differ in
// more than case. Windows has no signal for a pipe whose reader has gone: a write to it
// fails, and is reported as a broken pipe. An existing file is replaced where the system
// finds it through its symbolic links; a link that leads to no file yet is replaced by the
// temporary that takes its name (an output written in place is made through it).
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/kit/files.h"
#include "platform/kit/files_system.h"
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
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return ESPIPE;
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

// A name from the system as UTF-8.
std::string narrow(const std::wstring& name) {
  if (name.empty() || name.size() > INT_MAX) return {};
  const int size = static_cast<int>(name.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A handle on a name that reads and writes nothing, which does nothing to a device.
HANDLE look_at(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether a name is in the system's space of devices (\\.\pipe\NAME, \\.\COM1), which is
// not looked at before it is opened: a look at a named pipe takes the instance that the
// program's open() would have taken.
bool in_device_space(const std::wstring& name) {
  const auto separator = [](wchar_t c) { return c == L'/' || c == L'\\'; };
  return name.size() > 4 && separator(name[0]) && separator(name[1]) && name[2] == L'.' && separator(name[3]);
}

// What a name is before it is opened; Missing with errno set when there is nothing there.
enum class Kind : std::uint8_t { Missing, Folder, Regular, Pipe, Device, Other };

Kind kind_of(const std::wstring& name) {
  if (in_device_space(name)) return Kind::Device;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A device (NUL, CON) or a pipe may have no attributes: what it is shows once opened.
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE) {
      errno = errno_of(error);
      return Kind::Missing;
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Kind::Folder;
  }
  // Opened through its links, which may lead nowhere or to a folder.
  const HANDLE handle = look_at(name);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return errno == ENOENT ? Kind::Missing : Kind::Other;
  }
  const DWORD type = ::GetFileType(handle);
  FILE_BASIC_INFO basic{};
  const bool folder = type == FILE_TYPE_DISK && ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
                      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(handle);
  if (folder) return Kind::Folder;
  return type == FILE_TYPE_DISK ? Kind::Regular : type == FILE_TYPE_PIPE ? Kind::Pipe : Kind::Other;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A file number for a handle the program opened, or -1 (the handle closed) with errno set.
int number_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int open_output(const std::wstring& name, DWORD creation, DWORD access = GENERIC_WRITE) {
  return number_of(::CreateFileW(name.c_str(), access, share_all, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// All of bytes to handle, at offset when one is given (and then back where it was); false
// with the reason in errno (a write that makes no progress is a full device).
bool write_fully(HANDLE handle, std::string_view bytes, std::optional<std::uint64_t> offset = std::nullopt) {
  LARGE_INTEGER resume{};
  if (offset && !::SetFilePointerEx(handle, LARGE_INTEGER{}, &resume, FILE_CURRENT)) {
    set_errno_from_system();
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    OVERLAPPED at{};
    if (offset) {
      const std::uint64_t place = *offset + done;
      at.Offset = static_cast<DWORD>(place);
      at.OffsetHigh = static_cast<DWORD>(place >> 32);
    }
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, chunk, &written, offset ? &at : nullptr)) {
      set_errno_from_system();
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += written;
  }
  if (offset && !::SetFilePointerEx(handle, resume, nullptr, FILE_BEGIN)) {
    set_errno_from_system();
    return false;
  }
  return true;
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

// The name of an existing file where the system finds it, through its symbolic links and
// junctions (\\?\C:\...), or nothing.
std::optional<std::wstring> final_name(const std::wstring& name) {
  const HANDLE handle = look_at(name);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring found(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()), 0);
  if (length >= found.size()) {
    found.resize(length);
    length = ::GetFinalPathNameByHandleW(handle, found.data(), static_cast<DWORD>(found.size()), 0);
  }
  ::CloseHandle(handle);
  if (length == 0 || length >= found.size()) return std::nullopt;
  found.resize(length);
  return found;
}

// Where an existing file is, by the volume's serial number and its index there.
bool identity_of(const std::wstring& name, FileIdentity& id) {
  const HANDLE handle = look_at(name);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
  ::CloseHandle(handle);
  id.device = information.dwVolumeSerialNumber;
  id.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return known;
}

}  // namespace

void treat_closed_pipes_as_errors() {}

bool OutputFile::open(const std::string& path, Placement placement) {
  begin(path, placement);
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
  if (kind == Kind::Pipe || kind == Kind::Device || kind == Kind::Other) {
    // A pipe, a console or a device: nothing to keep back.
    through_ = true;
    fd_ = open_output(*name, OPEN_EXISTING);
    if (fd_ < 0) fail_with_errno();
    return fd_ >= 0;
  }
  std::wstring target = *name;
  if (kind == Kind::Regular) {
    if (const std::optional<std::wstring> found = final_name(*name)) {
      target = *found;
      target_ = narrow(target);
    }
  }
  if (placement == Placement::Temporary) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = file_system::temporary_beside(target_, "/\\:");
      fd_ = open_output(*wide(temporary_), CREATE_NEW);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temporary_.clear();
      fail_with_errno();
      return false;
    }
    return true;
  }
  // In place: an older file stays as it was until the first write; one made here may be
  // removed again, through its handle.
  for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
    fd_ = open_output(target, OPEN_EXISTING);
    if (fd_ >= 0 || errno != ENOENT) break;
    fd_ = open_output(target, CREATE_NEW, GENERIC_WRITE | DELETE);
    made_ = fd_ >= 0;
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    fail_with_errno();
    return false;
  }
  return true;
}

bool write_to_descriptor(int fd, std::string_view bytes, std::string& error) {
  DWORD mode = 0;
  const HANDLE handle = handle_of(fd);
  if (::GetConsoleMode(handle, &mode) ? write_to_console(handle, bytes) : write_fully(handle, bytes)) return true;
  error = file_system::reason();
  return false;
}

bool remove_regular_file(const std::string& path, std::string& error) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) {
    error = file_system::reason();
    return false;
  }
  const DWORD attributes = in_device_space(*name) ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
      kind_of(*name) != Kind::Regular || ::DeleteFileW(name->c_str()))
    return true;
  set_errno_from_system();
  error = file_system::reason();
  return false;
}

bool make_folders(const std::string& path, std::string& error) {
  const std::optional<std::wstring> name = wide(path);
  std::error_code failure;
  if (name) std::filesystem::create_directories(*name, failure);
  if (name && !failure) return true;
  error = name ? failure.message() : file_system::reason();
  return false;
}

FileIdentity file_identity(const std::string& path) {
  FileIdentity id;
  const std::optional<std::wstring> name = wide(path);
  if (!name) {
    id.name = path;  // a name the system cannot be given is no other file
    return id;
  }
  if (in_device_space(*name)) {
    id.name = narrow(in_capitals(*name));
    return id;
  }
  if (identity_of(*name, id)) return id;
  id = FileIdentity{};
  // Not made yet: where it would be made. The folder ends at the last separator, or after
  // a drive's colon ("C:name").
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1]) && !(end == 2 && path[1] == ':')) --end;
  std::string folder = path.substr(0, end);
  const std::optional<std::wstring> file = wide(path.substr(end));
  // A folder of separators alone, or a drive's, is looked at as itself; others without
  // their last separator.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '.';
  else if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':')) folder.pop_back();
  const std::optional<std::wstring> folder_name = wide(folder);
  if (file && folder_name && identity_of(*folder_name, id)) {
    id.name = narrow(in_capitals(*file));
  } else {
    // Without its folder: the whole name, as the system would complete it.
    id = FileIdentity{};
    id.name = narrow(full_name(*name));
  }
  return id;
}

// ---- The system's steps ----------------------------------------------------------

// In the words of the POSIX side (the C runtime's differ for some).
std::string file_system::reason() {
  switch (errno) {
    case EPIPE: return "Broken pipe";
    case ESPIPE: return "Illegal seek";
    default: return std::strerror(errno);
  }
}

bool file_system::write_all(int fd, std::string_view bytes, std::optional<std::uint64_t> offset) {
  return write_fully(handle_of(fd), bytes, offset);
}

bool file_system::cut_at(int fd, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end)) return true;
  set_errno_from_system();
  return false;
}

bool file_system::close_file(int fd) { return ::_close(fd) == 0; }

// A file made for nothing is removed through its handle, which is the file made whatever
// link led to it.
void file_system::close_abandoned(int fd, bool made, const std::string&) {
  if (made) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handle_of(fd), FileDispositionInfo, &gone, sizeof gone);
  }
  ::_close(fd);
}

// Over the old file, if there is one, and on the disk before the move returns.
bool file_system::replace(const std::string& temporary, const std::string& target) {
  const std::optional<std::wstring> from = wide(temporary);
  const std::optional<std::wstring> to = wide(target);
  if (!from || !to) return false;
  if (::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  set_errno_from_system();
  return false;
}

void file_system::remove_temporary(const std::string& path) {
  if (const std::optional<std::wstring> name = wide(path)) ::DeleteFileW(name->c_str());
}

int file_system::open_input(const std::string& path, std::optional<std::uint64_t>& size, std::string& why) {
  const auto refuse = [&](std::string reason_now) {
    why = std::move(reason_now);
    return -1;
  };
  const std::optional<std::wstring> name = wide(path);
  if (!name) return refuse(reason());
  // Looked at before it is opened: opening a device may do something of its own.
  switch (kind_of(*name)) {
    case Kind::Missing: return refuse(reason());
    case Kind::Folder: return refuse(std::strerror(EISDIR));
    case Kind::Other: return refuse("not a file or a pipe");
    case Kind::Regular:
    case Kind::Pipe:
    case Kind::Device: break;
  }
  const int fd = ::_wopen(name->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return refuse(reason());
  const DWORD type = ::GetFileType(handle_of(fd));
  std::string unfit;
  size.reset();
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    unfit = "not a file or a pipe";
  } else if (type == FILE_TYPE_DISK) {
    const __int64 length = ::_filelengthi64(fd);
    if (length < 0) unfit = reason();
    else size = static_cast<std::uint64_t>(length);
  }
  if (!unfit.empty()) {
    ::_close(fd);
    return refuse(unfit);
  }
  return fd;
}

long long file_system::read_some(int fd, char* block, std::size_t length) {
  return ::_read(fd, block, static_cast<unsigned>(std::min<std::size_t>(length, 1u << 30)));
}

}  // namespace kalvorinth
