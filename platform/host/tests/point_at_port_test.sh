#!/usr/bin/env bash
# The run script points a copy of the program folder at the stand-in's port: the [Server.57] port
# of Common/Platform.ini and every <PORT> of the connection files change, nothing else does; a
# port that is no port is refused and leaves the files as they were.
#   point_at_port_test.sh PATH_TO/scripts/point-at-port PATH_TO/data/app
set -uo pipefail
point=$1
source_app=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
mkdir -p "$dir/app"
cp -r "$source_app/Common" "$source_app/AppModules" "$dir/app/"
ini="$dir/app/Common/Platform.ini"
nccs=("$dir"/app/AppModules/RAZERO/AppComs/Net/*.ncc)
[ "${#nccs[@]}" = 2 ] || fail "expected the two connection files, found ${#nccs[@]}"
server_port() { awk -F= '/^\[/ { s = ($0 ~ /^\[Server\.57\]/) } s && $1 == "Port" { sub(/\r$/, "", $2); print $2 }' "$ini"; }

"$point" "$dir/app" 8971 || fail "point-at-port 8971 ended with $?"
[ "$(server_port)" = 8971 ] || fail "[Server.57] Port is '$(server_port)', want 8971"
# The proxy's port is no server's.
awk -F= '/^\[/ { s = ($0 ~ /^\[Proxy\]/) } s && $1 == "Port" { print $2 }' "$ini" | grep -qx 0 || fail "the proxy's port changed"
for f in "${nccs[@]}"; do
  grep -q '<PORT>8971</PORT>' "$f" || fail "$f has no <PORT>8971</PORT>"
  ! grep -q '<PORT>8960</PORT>' "$f" || fail "$f still has 8960"
done
# Only the ports changed: the rest of each file is byte for byte the installation's.
strip() { sed -E 's/<PORT>[0-9]+<\/PORT>/<PORT>_<\/PORT>/; s/^Port=[0-9]+/Port=_/' "$1"; }
for f in Common/Platform.ini AppModules/RAZERO/AppComs/Net/NetCommunication.ncc \
  AppModules/RAZERO/AppComs/Net/SxfwCommunication.ncc; do
  cmp -s <(strip "$source_app/$f") <(strip "$dir/app/$f") || fail "$f changed beyond its port"
done
# Pointed again: the new port wins (a folder pointed by an earlier run).
"$point" "$dir/app" 8960 || fail "point-at-port 8960 ended with $?"
[ "$(server_port)" = 8960 ] || fail "re-pointed [Server.57] Port is '$(server_port)'"
grep -q '<PORT>8960</PORT>' "${nccs[0]}" || fail "re-pointed ncc"
# Not a port: refused with a Chinese line, the files untouched.
before=$(cat "$ini" "${nccs[@]}" | md5sum)
for bad in 0 65536 abc ""; do
  out=$("$point" "$dir/app" "$bad" 2>&1) && fail "port '$bad' accepted"
  [[ $out == *"不是 1–65535 之间的数字"* ]] || fail "port '$bad': '$out'"
done
[ "$(cat "$ini" "${nccs[@]}" | md5sum)" = "$before" ] || fail "a refused port changed the files"
# A folder without the server's section is refused, not silently left pointing elsewhere.
mkdir -p "$dir/empty/Common" && : >"$dir/empty/Common/Platform.ini"
out=$("$point" "$dir/empty" 8971 2>&1) && fail "a folder without [Server.57] accepted"
[[ $out == *"没有 [Server.57] 一节"* ]] || fail "no section: '$out'"
# A section without its Port line is refused too, and the file is left as it was.
mkdir -p "$dir/noport/Common" "$dir/noport/AppModules"
printf '[Server.57]\r\nAddress=http://127.0.0.1\r\n[Proxy]\r\nPort=0\r\n' >"$dir/noport/Common/Platform.ini"
before=$(md5sum <"$dir/noport/Common/Platform.ini")
out=$("$point" "$dir/noport" 8971 2>&1) && fail "a [Server.57] without Port accepted"
[[ $out == *"一节中没有 Port"* ]] || fail "no Port: '$out'"
[ "$(md5sum <"$dir/noport/Common/Platform.ini")" = "$before" ] || fail "a refused folder's Platform.ini changed"
[ "$(ls "$dir/noport/Common")" = Platform.ini ] || fail "a refused rewrite left $(ls "$dir/noport/Common")"
exit $failed
