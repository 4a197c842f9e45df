#!/bin/sh
# moc-alone writes what moc writes with the whole search path, and gives a header that needs other
# headers the whole search path (without it, moc refuses such a header).
# usage: moc_alone_test.sh MOC_ALONE MOC FIXTURES -I... (the include paths); the header comes last,
# as the build gives it.
set -eu
wrapper=$1 moc=$2 fixtures=$3
shift 3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$moc" "$@" -I"$fixtures" -o "$out/whole.cpp" "$fixtures/moc_plain.h"
"$wrapper" "$@" -I"$fixtures" -o "$out/alone.cpp" "$fixtures/moc_plain.h"
cmp -s "$out/whole.cpp" "$out/alone.cpp" || fail "moc-alone wrote other code for a plain header"

"$moc" -o "$out/bare.cpp" "$fixtures/moc_iface.h" 2>/dev/null && fail "moc took an interface it could not see"
"$wrapper" "$@" -I"$fixtures/mocinc" -o "$out/iface.cpp" "$fixtures/moc_iface.h" ||
  fail "moc-alone left out the search path of a header that needs it"
grep -q "qwt.test.thing" "$out/iface.cpp" || fail "the interface's id is missing"
echo "moc-alone: plain header alike, interface header whole"
