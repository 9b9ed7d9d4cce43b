// SPDX-License-Identifier: MIT
#pragma once
// POSIX's setenv for the tests built for Windows (the build includes it first): the C
// library's own environment, which getenv reads, and the process's, which SDL reads.
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value);
}
