# SPDX-License-Identifier: MIT
# For the test scripts (sourced): the tools a leg needs. Where one is missing the leg fails
# with a line naming its package in continuous integration (CI=true) and in make test
# (KALVORINTH_REQUIRE_TOOLS=1); elsewhere it is skipped, saying so.

# True where a missing tool is a failure.
tools_required() {
  local v
  for v in "${CI:-}" "${KALVORINTH_REQUIRE_TOOLS:-}"; do
    case "$v" in '' | 0 | false) ;; *) return 0 ;; esac
  done
  return 1
}

# missing_tools PROGRAM:PACKAGE...: prints "PROGRAM (the package PACKAGE)" for each
# program that is not on the PATH; true when none is missing.
missing_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool%%:*} (the package ${tool#*:})")
  done
  [ ${#missing[@]} = 0 ] && return 0
  local IFS=,
  echo "${missing[*]}" | sed 's/,/, /g'
  return 1
}

# need_tools WHO PROGRAM:PACKAGE...: returns when every tool is there; else fails the
# script (tools required) or ends it with a skip, naming what is missing.
need_tools() {
  local who=$1 missing
  shift
  missing=$(missing_tools "$@") && return 0
  if tools_required; then
    echo "$who: missing: $missing; install them (tools/install-deps)" >&2
    exit 1
  fi
  echo "$who: SKIPPED: missing: $missing"
  exit 0
}
