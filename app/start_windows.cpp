// SPDX-License-Identifier: MIT
// How the program starts on Windows, before main. It is a program of the windowed kind, so
// that a double-click shows the game's window and no console; started from a console, it
// takes that console for its output, so that --help, --version, a headless run and every
// error line print there; with neither a console nor a redirection, a message box shows
// the help or the version, or the error lines of a run that fails. Its arguments arrive as the UTF-16 the system
// keeps and are given to main as UTF-8; standard output and error are binary (a line ends
// in '\n' alone), and a console shows their text whatever its code page.
//
// The C runtime's call of main is sent here by the linker (--wrap=main); __real_main is the
// program's own main.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/files.h"

extern "C" int __real_main(int argc, char** argv);

namespace {

// Whether a standard handle leads somewhere: one that a console or a redirection gave us.
bool usable(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points a standard file number at handle, and the process's standard handle with it.
void point(int fd, DWORD which, HANDLE handle) {
  const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (opened < 0) return;
  ::_dup2(opened, fd);
  ::_close(opened);
  ::SetStdHandle(which, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

// Standard output and error of C++'s streams, written through the kit to the file numbers
// 1 and 2: a console gets the text as UTF-16, whatever its code page, and a file or a pipe
// the bytes. (The C runtime's own streams of a process started without standard handles
// stay closed, whatever the file numbers are pointed at.) A character is never split
// between two writes.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flush() ? 0 : -1; }

 private:
  // Writes what is buffered but the start of a character whose other bytes are still to come.
  bool flush() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    std::size_t whole = size;
    std::size_t back = 0;
    while (back < 3 && back < size && (static_cast<unsigned char>(buffer_[size - 1 - back]) & 0xC0) == 0x80) ++back;
    if (back < size) {
      const auto lead = static_cast<unsigned char>(buffer_[size - 1 - back]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (length > back + 1) whole = size - 1 - back;
    }
    std::string error;
    const bool written = kalvorinth::write_to_descriptor(fd_, std::string_view(buffer_, whole), error);
    std::memmove(buffer_, buffer_ + whole, size - whole);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(size - whole));
    return written;
  }

  int fd_;
  char buffer_[4096];
};

// What the program wrote to standard output or error where nothing would have shown it
// (started by a double-click, from a shortcut or the Run box, or a file dropped on it): a
// file of its own for each, deleted when the program ends. A message box shows what was
// written to standard output if the program succeeds (--help, --version), and what was
// written to standard error if it fails.
int kept[3] = {-1, -1, -1};

void keep(int fd, DWORD which) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"kal", 0, name) == 0) return;
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  point(fd, which, file);
  kept[fd] = ::_dup(fd);
}

// The text kept for a file number, at most 64 KiB of it, as UTF-16.
std::wstring kept_text(int fd) {
  if (kept[fd] < 0 || ::_lseeki64(kept[fd], 0, SEEK_SET) != 0) return {};
  std::string text;
  char block[4096];
  for (int n; text.size() < 65536 && (n = ::_read(kept[fd], block, sizeof block)) > 0;) text.append(block, n);
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

void show_kept(int status) {
  std::cout.flush();
  std::cerr.flush();
  const std::wstring text = kept_text(status == 0 ? 1 : 2);
  if (text.empty()) return;
  ::MessageBoxW(nullptr, text.c_str(), L"Kalvorinth", MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}

// Standard output and error, where a redirection left none, on the console of the process
// that started this one, if there is one; without one, standard error is kept.
void take_parent_console() {
  const bool out = usable(STD_OUTPUT_HANDLE);
  const bool err = usable(STD_ERROR_HANDLE);
  const bool attached = (!out || !err) && ::AttachConsole(ATTACH_PARENT_PROCESS);
  const auto console = [] {
    return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  };
  if (attached && !out) point(1, STD_OUTPUT_HANDLE, console());
  if (attached && !err) point(2, STD_ERROR_HANDLE, console());
  if (!attached && !out) keep(1, STD_OUTPUT_HANDLE);
  if (!attached && !err) keep(2, STD_ERROR_HANDLE);
  for (int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
  // Never deleted: the streams are flushed after every static object has gone.
  std::cout.rdbuf(new DescriptorBuffer(1));
  std::cerr.rdbuf(new DescriptorBuffer(2));
}

std::string utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating null
  return bytes;
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv) {
  take_parent_console();
  // The window is sized in the screen's points and drawn in its pixels, as on the other
  // systems' high-DPI screens (the manifest tells Windows that the program draws for each
  // screen's density); SDL_WINDOWS_DPI_SCALING=0 in the environment sizes it in pixels.
  if (std::getenv("SDL_WINDOWS_DPI_SCALING") == nullptr) ::_putenv_s("SDL_WINDOWS_DPI_SCALING", "1");
  // The arguments as the system keeps them, in UTF-16, unless it cannot give them.
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
    ::LocalFree(wide);
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int status = arguments.empty() ? __real_main(argc, argv) : __real_main(count, pointers.data());
  show_kept(status);
  return status;
}
