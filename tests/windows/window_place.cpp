// SPDX-License-Identifier: MIT
// Says where the game's window is, for tests/windows/installed: once a visible top-level
// window whose title begins with "Kalvorinth" (or TITLE) is up (within 30 seconds), prints its title,
// its place with its frame, the work area of the monitor it is on (the monitor less its
// taskbar) and the monitor, each as LEFT TOP RIGHT BOTTOM in the screen's pixels. Ends with
// status 1 when no such window comes. With --gone, waits instead until there is none (10
// seconds at most), and ends with status 1 if one stays.
//   window_place [TITLE] | --gone
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::wstring wanted = L"Kalvorinth";

BOOL CALLBACK look_at(HWND window, LPARAM found_address) {
  wchar_t title[128] = {};
  ::GetWindowTextW(window, title, 128);
  if (!::IsWindowVisible(window) || std::wcsncmp(title, wanted.c_str(), wanted.size()) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found_address) = window;
  return FALSE;
}

void print(const char* what, const RECT& r) { std::printf("%s %ld %ld %ld %ld\n", what, r.left, r.top, r.right, r.bottom); }

HWND find_window() {
  HWND window = nullptr;
  ::EnumWindows(look_at, reinterpret_cast<LPARAM>(&window));
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--gone") == 0) {
    for (int i = 0; i < 100; ++i) {
      if (!find_window()) return 0;
      ::Sleep(100);
    }
    std::printf("a window stays\n");
    return 1;
  }
  if (argc == 2) {
    const std::string title = argv[1];
    wanted.assign(title.begin(), title.end());  // ASCII
  }
  // The screen's own pixels, whatever its density.
  ::SetProcessDPIAware();
  HWND window = nullptr;
  for (int i = 0; i < 300 && !(window = find_window()); ++i) ::Sleep(100);
  if (!window) {
    std::printf("no window\n");
    return 1;
  }
  wchar_t title[128] = {};
  ::GetWindowTextW(window, title, 128);
  std::printf("title %ls\n", title);
  RECT place{};
  ::GetWindowRect(window, &place);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  print("window", place);
  print("work", monitor.rcWork);
  print("monitor", monitor.rcMonitor);
  return 0;
}
