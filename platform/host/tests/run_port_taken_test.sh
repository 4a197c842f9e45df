#!/usr/bin/env bash
# A second scripts/run while the program runs finds the stand-in's port taken by the first: it
# says that another copy holds the port and ends with status 3, starting nothing.
#   run_port_taken_test.sh SOURCE_DIR BUILD_DIR (a built tree: its program folder is used as is)
set -uo pipefail
source_dir=$1
build_dir=$2
out=$(mktemp)
trap 'kill "$holder" 2>/dev/null; rm -f "$out"' EXIT
# The first copy's stand-in, as far as the port goes: a listener on a free port.
port_file=$(mktemp)
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1])); sys.stdout.flush()
while True:
    c, _ = s.accept(); c.close()
' "$port_file" &
holder=$!
for _ in $(seq 1 50); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")
rm -f "$port_file"
[ -n "$port" ] || { echo "FAIL: no listener"; exit 1; }
TAXSIM_PORT=$port RUN_BUILD_DIR=$build_dir "$source_dir/scripts/run" >"$out" 2>&1
status=$?
failed=0
[ "$status" = 3 ] || { echo "FAIL: scripts/run ended with $status, want 3"; failed=1; }
grep -q "端口 $port 已被占用：程序的另一个副本" "$out" || { echo "FAIL: the run did not say another copy holds the port"; failed=1; }
grep -q "4/4" "$out" && { echo "FAIL: the program was started"; failed=1; }
[ "$failed" = 0 ] || cat "$out"
exit "$failed"
