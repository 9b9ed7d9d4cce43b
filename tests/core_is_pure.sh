#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The core (quiz/ and services/) includes no back-end, no platform library and no I/O header.
set -u
cd "$1" || exit 2
bad=$(grep -rnE '#include *[<"](platform/|SDL|emscripten|iostream|fstream|unistd\.h|chrono|thread|ctime|time\.h|random)' quiz services || true)
sdl=$(grep -rnE '\bSDL_' quiz services || true)
if [ -n "$bad$sdl" ]; then
  echo "the core reaches outside itself:"; echo "$bad"; echo "$sdl"
  exit 1
fi
echo "core is pure"
