# SPDX-License-Identifier: MIT
# The project's warning policy, included by the root, platform/web and fuzz projects: every
# target links kalvorinth_warnings. Warnings are errors only where CMAKE_COMPILE_WARNING_AS_ERROR
# is on (the developers' presets, the web and fuzz builds of `make test`), so a user's plain
# `cmake` build with a newer compiler never fails on a warning it did not know about.
add_library(kalvorinth_warnings INTERFACE)
target_compile_options(kalvorinth_warnings INTERFACE -Wall -Wextra -Wpedantic)
