# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DKALVORINTH_WINDOWS_PREFIX=build/windows-deps/prefix
# KALVORINTH_WINDOWS_PREFIX holds SDL2, libpng, zlib and GoogleTest built for Windows
# (packaging/windows/third-party builds them). The posix thread model gives std::thread and
# std::mutex; everything is linked statically, so the program needs no DLL of MinGW's.
# Tests run under wine, through tests/windows/wine, the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(kalvorinth_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${kalvorinth_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kalvorinth_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kalvorinth_mingw}-windres)
set(CMAKE_AR ${kalvorinth_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${kalvorinth_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(KALVORINTH_WINDOWS_PREFIX "" CACHE PATH "Where the libraries built for Windows are installed")
# Passed on to the compiler checks that CMake runs in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALVORINTH_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${kalvorinth_mingw})
if(KALVORINTH_WINDOWS_PREFIX)
  get_filename_component(kalvorinth_windows_prefix "${KALVORINTH_WINDOWS_PREFIX}" ABSOLUTE)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${kalvorinth_windows_prefix})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# SDL built static alone names its target SDL2::SDL2 by an alias, which is seen beyond the
# folder that found it only when the target is global.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)

# No DLL of the compiler's beside the program: its C++ library, its runtime and its threads
# are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(KALVORINTH_WINE NAMES wine wine64)
if(KALVORINTH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine)
endif()
# GoogleTest's tests are listed when ctest runs, under the test's own wine prefix, rather
# than at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
