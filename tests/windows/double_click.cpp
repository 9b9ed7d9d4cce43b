// SPDX-License-Identifier: MIT
// Starts a program as a double-click in Explorer does, for tests/windows/run: from a
// windowed process with no console, handing it no standard handle. Once the program shows a
// window (its own or a message box), says whether it has a console; with --close, then
// closes its windows. Prints the program's exit status and ends with it.
//   double_click [--close] PROGRAM [ARGUMENT...]
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  DWORD process;
  bool close;
  bool found = false;
};

BOOL CALLBACK look_at(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<Search*>(search_address);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != search.process || !::IsWindowVisible(window)) return TRUE;
  search.found = true;
  if (search.close) ::PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Whether the process shows a window; with close, each one is asked to close.
bool shows_window(DWORD process, bool close) {
  Search search{process, close};
  ::EnumWindows(look_at, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  int first = 1;
  const bool close = count > 1 && std::wstring(arguments[1]) == L"--close";
  if (close) ++first;
  if (first >= count) {
    std::printf("usage: double_click [--close] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::wstring command;
  for (int i = first; i < count; ++i) command += (i > first ? L" \"" : L"\"") + std::wstring(arguments[i]) + L"\"";

  // No standard handle at all, not even this process's.
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    std::printf("cannot start the program: error %lu\n", ::GetLastError());
    return 2;
  }
  // Until its window or a message box is up.
  bool window = false;
  for (int i = 0; i < 300 && !window && ::WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT; ++i)
    window = shows_window(process.dwProcessId, false);
  std::printf("window: %s\n", window ? "yes" : "no");
  // Only a process with a console can be attached to.
  const bool console = ::AttachConsole(process.dwProcessId) != 0;
  if (console) ::FreeConsole();
  std::printf("console: %s\n", console ? "yes" : "no");
  std::fflush(stdout);
  if (close) shows_window(process.dwProcessId, true);
  DWORD status = 2;
  if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 2);
    std::printf("the program did not end\n");
  } else {
    ::GetExitCodeProcess(process.hProcess, &status);
  }
  std::printf("status: %lu\n", status);
  return static_cast<int>(status);
}
