// SPDX-License-Identifier: MIT
// How the program starts on Windows, before main. It is a program of the windowed kind, so
// that a double-click shows the game's window and no console; started from a console, it
// takes that console for its output, so that --help, --version, a headless run and every
// error line print there. Its arguments arrive as the UTF-16 the system keeps and are
// given to main as UTF-8; standard output and error are binary (a line ends in '\n' alone),
// and the console shows UTF-8 while the program runs.
//
// The C runtime's call of main is sent here by the linker (--wrap=main); __real_main is the
// program's own main.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int __real_main(int argc, char** argv);

namespace {

// Whether a standard handle leads somewhere: one that a console or a redirection gave us.
bool usable(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console's code page before the program changed it, given back when it ends.
UINT console_code_page = 0;

void restore_console_code_page() {
  if (console_code_page != 0) ::SetConsoleOutputCP(console_code_page);
}

// Standard output and error, where a redirection left none, on the console of the process
// that started this one, if there is one.
void take_parent_console() {
  const bool out = usable(STD_OUTPUT_HANDLE);
  const bool err = usable(STD_ERROR_HANDLE);
  if ((!out || !err) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    const auto reopen = [](DWORD which, int fd) {
      const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
      if (console == INVALID_HANDLE_VALUE) return;
      const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
      if (opened < 0) return;
      ::_dup2(opened, fd);
      ::_close(opened);
      ::SetStdHandle(which, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
    };
    if (!out) reopen(STD_OUTPUT_HANDLE, 1);
    if (!err) reopen(STD_ERROR_HANDLE, 2);
  }
  for (int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
  // The C runtime writes an unbuffered stream a byte at a time, and a console shows each
  // byte of a character written alone as a character of its own: standard error gets a
  // buffer, which std::cerr empties after each of its pieces of text.
  static char error_buffer[4096];
  std::setvbuf(stderr, error_buffer, _IOFBF, sizeof error_buffer);
  // A console shows the bytes written to it in its output code page.
  if (::GetConsoleWindow() != nullptr) {
    console_code_page = ::GetConsoleOutputCP();
    if (console_code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(restore_console_code_page);
    } else {
      console_code_page = 0;
    }
  }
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
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return __real_main(argc, argv);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
  ::LocalFree(wide);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return __real_main(count, pointers.data());
}
