#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where GoogleTest is missing the project still configures: with the game, without its tests.
# (`make package` builds the game with BUILD_TESTING=OFF.)
# Usage: tests/without_googletest.sh SOURCE_DIR GENERATOR CXX_COMPILER
set -euo pipefail
source=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cmake -S "$source" -B "$out/build" -G "$2" -DCMAKE_CXX_COMPILER="$3" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DKALVORINTH_BENCH=OFF >"$out/configure.log" 2>&1; then
  cat "$out/configure.log"
  exit 1
fi
grep -q 'GoogleTest not found: only the game is built' "$out/configure.log" || { echo "no word that the tests are left out"; exit 1; }
[ -d "$out/build/app/CMakeFiles/kalvorinth.dir" ] || { echo "the game is not configured"; exit 1; }
[ ! -e "$out/build/tests" ] || { echo "the tests are configured without GoogleTest"; exit 1; }
echo "configured without GoogleTest: the game, no tests"
