#!/usr/bin/env bash
# Runs build/bench/bench/row_syscall_probe (bench preset) under strace and
# prints, per phase of the probe, how many calls of each kind it made, the
# lock calls (fcntl with F_OFD_SETLK) and the calls that the row path should
# not make (fstat, fcntl F_GETFL).
# Usage: tools/strace-rows.sh [PROBE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe=${1:-$root/build/bench/bench/row_syscall_probe}
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f -qq -s 200 -o "$trace" "$probe" 2>/dev/null
awk '
  /write\(2, "== / {
    if (phase != "") report()
    line = $0; sub(/.*write\(2, "== /, "", line); sub(/\\n".*/, "", line)
    phase = line; delete calls; total = 0; locks = 0; unlocks = 0; stats = 0; getfl = 0
    next
  }
  phase == "" || phase == "end" { next }
  {
    name = $2; sub(/\(.*/, "", name)
    calls[name]++; total++
    if ($0 ~ /F_OFD_SETLK/) { if ($0 ~ /F_UNLCK/) unlocks++; else locks++ }
    if (name ~ /^(fstat|newfstatat|statx)$/) stats++
    if ($0 ~ /F_GETFL/) getfl++
  }
  function report(   n, list) {
    list = ""
    for (n in calls) list = list sprintf(" %s %d", n, calls[n])
    printf "%s: %d calls; locks %d, unlocks %d, fstat %d, F_GETFL %d;%s\n", phase, total, locks, unlocks, stats, getfl, list
  }
' "$trace"
