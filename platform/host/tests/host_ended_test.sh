#!/usr/bin/env bash
# The run script's helpers: its account of how the host ended: each status file the host may leave (or none),
# the Chinese line it gets and the status the run script then ends with.
#   host_ended_test.sh PATH_TO/scripts/host-ended
set -uo pipefail
tell=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
check() {  # status-file-content seen expected-exit expected-text
  printf '%s' "$1" >"$dir/status"
  local out rc=0
  out=$("$tell" "$dir/status" "$2" "/app/Logs/" 2>&1) || rc=$?
  if [ "$rc" != "$3" ] || [[ $out != *"$4"* ]]; then
    echo "FAIL: status '$1' seen $2: got $rc '$out', want $3 '*$4*'"
    failed=1
  fi
}
check $'exit 0\n' 1 0 "程序已正常退出"
check $'exit 3\n' 1 3 "程序异常退出（退出状态 3）"
check $'signal 11 SIGSEGV\n' 1 139 "程序因信号 SIGSEGV（编号 11）异常终止"
check $'signal 6 SIGABRT\n' 0 134 "程序因信号 SIGABRT（编号 6）异常终止"
check '' 1 1 "没有留下退出状态"
check '' 0 1 "主程序没有运行起来"
check $'exit x\n' 1 1 "没有留下退出状态"
check $'signal 11 SIGSEGV\n' 1 139 "日志文件夹 /app/Logs/"
# A missing file is an empty one.
rm -f "$dir/status"
out=$("$tell" "$dir/none" 1 /app/Logs/ 2>&1)
rc=$?
[ "$rc" = 1 ] && [[ $out == *"没有留下退出状态"* ]] || { echo "FAIL: missing file: $rc '$out'"; failed=1; }
# The run script's other helper, pointing the program folder at the stand-in's port.
here=$(dirname "$0")
scripts=$(dirname "$tell")
"$here/point_at_port_test.sh" "$scripts/point-at-port" "$scripts/../data/app" || failed=1
exit $failed
