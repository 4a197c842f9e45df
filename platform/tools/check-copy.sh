#!/bin/sh
# check-copy.sh PROGRAM_FOLDER ARGS...: runs qwtcheck on a copy of the program folder, so that
# what it writes (database, logs, user data) never lands in the installed folder.
set -u
src=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp -a "$src/." "$dir/" || exit 1
"$dir/qwtcheck" "$dir" "$@"
