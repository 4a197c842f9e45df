#!/bin/sh
# check-copy.sh PROGRAM_FOLDER ARGS...: runs qwtcheck on a copy of the program folder, so that
# what it writes (database, logs, user data) never lands in the installed folder. Its programs and
# libraries (never written there) are hard links where the file system allows, as the test
# environments' copies are: hundreds of megabytes less to write; everything else is a real copy.
set -u
src=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
(cd "$src" && find . -type d) | while IFS= read -r d; do mkdir -p "$dir/$d" || exit 1; done || exit 1
(cd "$src" && find . ! -type d) | while IFS= read -r f; do
  if [ -f "$src/$f" ] && [ ! -L "$src/$f" ] && [ "$(head -c 4 "$src/$f" | tail -c 3)" = "ELF" ] &&
     ln "$src/$f" "$dir/$f" 2>/dev/null; then
    continue
  fi
  cp -a "$src/$f" "$dir/$f" || exit 1
done || exit 1
"$dir/qwtcheck" "$dir" "$@"
