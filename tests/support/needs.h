// SPDX-License-Identifier: MIT
#pragma once
// A tool that a test needs (tmux, xdotool, Xvfb, xterm): where it is missing the test is
// skipped, visibly (GoogleTest's SKIPPED, ctest's "Not Run"), except in continuous
// integration (CI=true) and in make test (KALVORINTH_REQUIRE_TOOLS=1), where it fails
// with a line naming the package that has it, so that no test passes without running.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/processes.h"

namespace kalvorinth {

inline bool tools_required() {
  const auto on = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0" && std::string(value) != "false";
  };
  return on("CI") || on("KALVORINTH_REQUIRE_TOOLS");
}

// The Debian package of each program the tests start (tools/install-deps installs them).
inline std::string package_of(const std::string& program) {
  struct Row {
    const char* program;
    const char* package;
  };
  static constexpr Row rows[] = {{"tmux", "tmux"},     {"xdotool", "xdotool"}, {"Xvfb", "xvfb"},
                                 {"xterm", "xterm"},   {"import", "imagemagick"}, {"convert", "imagemagick"},
                                 {"script", "bsdutils"}, {"screen", "screen"}, {"xmodmap", "x11-xserver-utils"}};
  for (const Row& row : rows)
    if (program == row.program) return row.package;
  return program;
}

}  // namespace kalvorinth

// In a test's body or its SetUp: fails or skips the test when `ready` does not hold;
// `what` names the tool, `package` the Debian package that has it.
#define KALVORINTH_NEED(ready, what, package)                                                              \
  do {                                                                                                     \
    if (!(ready)) {                                                                                        \
      if (::kalvorinth::tools_required())                                                                  \
        FAIL() << (what) << " is missing: install the package " << (package) << " (tools/install-deps)"; \
      GTEST_SKIP() << (what) << " is not installed (the package " << (package) << ")";                    \
    }                                                                                                      \
  } while (0)

#define KALVORINTH_NEED_PROGRAM(program) \
  KALVORINTH_NEED(::kalvorinth::have_program(program), program, ::kalvorinth::package_of(program))
