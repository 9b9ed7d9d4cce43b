#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install with DESTDIR puts the program, its manual page, desktop files and docs
# under the prefix.
# Usage: install_check.sh BUILD_DIR BINDIR APP_ID
set -euo pipefail
build="$1"
bindir="$2"
id="$3"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for f in "$bindir/kalvorinth" share/man/man6/kalvorinth.6.gz "share/applications/$id.desktop" \
         "share/metainfo/$id.metainfo.xml" share/icons/hicolor/16x16/apps/kalvorinth.png \
         share/icons/hicolor/256x256/apps/kalvorinth.png share/doc/kalvorinth/replay.md \
         share/doc/kalvorinth/copyright share/doc/kalvorinth/changelog.gz; do
  [ -s "$dest/usr/$f" ] || { echo "missing: /usr/$f"; exit 1; }
done
grep -q '^Exec=kalvorinth' "$dest/usr/share/applications/$id.desktop"
grep -q '^Icon=kalvorinth$' "$dest/usr/share/applications/$id.desktop"
"$dest/usr/$bindir/kalvorinth" --version | grep -q '^kalvorinth [0-9]'
echo "installed under DESTDIR"
