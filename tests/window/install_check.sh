#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install with DESTDIR puts the program and its desktop files under the prefix.
set -euo pipefail
build="$1"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for f in bin/kalvorinth share/applications/kalvorinth.desktop share/metainfo/kalvorinth.metainfo.xml \
         share/icons/hicolor/16x16/apps/kalvorinth.png share/icons/hicolor/256x256/apps/kalvorinth.png; do
  [ -s "$dest/usr/$f" ] || { echo "missing: /usr/$f"; exit 1; }
done
grep -q '^Exec=kalvorinth' "$dest/usr/share/applications/kalvorinth.desktop"
grep -q '^Icon=kalvorinth$' "$dest/usr/share/applications/kalvorinth.desktop"
"$dest/usr/bin/kalvorinth" --version | grep -q '^kalvorinth [0-9]'
echo "installed under DESTDIR"
