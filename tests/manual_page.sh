#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page names every flag of the program's --help text, and no flag the program
# lacks, so a new flag cannot be left out of it.
# Usage: tests/manual_page.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2
flags() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
in_help=$("$program" --help | flags)
# The page's own text, without its comments, with roff's \- read as a hyphen.
in_page=$(grep -v '^\.\\"' "$page" | sed 's/\\-/-/g' | flags)
[ -n "$in_help" ] || { echo "no flags in '$program --help'"; exit 1; }
missing=$(comm -23 <(echo "$in_help") <(echo "$in_page"))
unknown=$(comm -13 <(echo "$in_help") <(echo "$in_page"))
[ -z "$missing" ] || echo "$page lacks the flags of --help:" $missing
[ -z "$unknown" ] || echo "$page names flags that --help does not:" $unknown
[ -z "$missing$unknown" ] || exit 1
echo "$(wc -l <<<"$in_help") flags, all in $page"
