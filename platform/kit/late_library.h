// SPDX-License-Identifier: MIT
#pragma once
// A shared library that the program opens only when a surface first needs it, not at
// start-up: SDL for the window and the speaker, Xlib for the window. The headless run and
// a muted terminal then never load them, and a start costs what its surface uses. Each
// library's functions are one table, X(result, name, parameters, arguments), that its
// file expands three times:
//   KALVORINTH_LATE_INDEX       the functions' places in the table
//   KALVORINTH_LATE_NAME        their names, for LateLibrary
//   KALVORINTH_LATE_FORWARD     a definition of each function under its own name, which
//                               calls the library's: the callers are written as for a
//                               library linked as usual. The first call opens the library.
// The build opens them late where KALVORINTH_LATE_LIBRARIES is on (Linux and the BSDs; see
// cmake/late_libraries.cmake), and gives each library's file the name to open; elsewhere
// it links them as usual, and the tables are not used.

#include <cstddef>
#include <span>
#include <string>

namespace kalvorinth {

class LateLibrary {
 public:
  // file: the name to open (the library's SONAME); names: its functions, in the table's
  // order.
  LateLibrary(const char* file, std::span<const char* const> names) : file_(file), names_(names) {}
  LateLibrary(const LateLibrary&) = delete;
  LateLibrary& operator=(const LateLibrary&) = delete;

  // Opens the library and finds each of its functions, the first time; false, with why
  // in `error` ("libSDL2-2.0.so.0: cannot open shared object file"), where it cannot.
  // On the game's thread, before any other thread calls the library.
  bool open(std::string& error);
  // The function at a place in the table. Opens the library if it is not open; where it
  // cannot be opened the program ends with the reason (a caller that could go on without
  // it asks open() first).
  void* function(std::size_t index);

 private:
  const char* file_;
  std::span<const char* const> names_;
  void* handle_ = nullptr;
  void** functions_ = nullptr;
  std::string error_;
};

}  // namespace kalvorinth

#define KALVORINTH_LATE_NAME(result, name, parameters, arguments) #name,
#define KALVORINTH_LATE_INDEX(result, name, parameters, arguments) late_##name,
// A definition of `name` that calls the function of `library()` at its place `late_name`
// of the table (the enumeration of KALVORINTH_LATE_INDEX).
#define KALVORINTH_LATE_FORWARD(result, name, parameters, arguments)                              \
  extern "C" result name parameters {                                                             \
    return reinterpret_cast<decltype(&name)>(late_library().function(late_##name)) arguments;     \
  }
