#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The platform's layers: what the back-ends share (platform/kit, platform/audio and
# platform/options.h) includes no back-end, and a back-end (every other folder of
# platform/) includes none of another back-end's files.
set -u
cd "$1" || exit 2
shared="kit audio"
backends=$(cd platform && for dir in */; do dir=${dir%/}; case " $shared " in *" $dir "*) ;; *) echo "$dir" ;; esac; done)
# The includes of folder $1 (and of the files after it) that name a back-end's folder other
# than $2.
reaching() {
  local files=$1 own=$2 backend
  for backend in $backends; do
    [ "$backend" = "$own" ] && continue
    grep -rnE "#include *[<\"]platform/$backend/" $files || true
  done
}
bad=$(
  for dir in $shared; do reaching "platform/$dir" none; done
  reaching platform/options.h none
  for backend in $backends; do reaching "platform/$backend" "$backend"; done
)
if [ -n "$bad" ]; then
  echo "a layer reaches into a back-end that is not its own:"
  echo "$bad"
  exit 1
fi
echo "every back-end stays in its own folder"
