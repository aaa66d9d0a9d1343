#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark program (every executable
# named *_bench under build/bench) and prints a Markdown report: one table
# of the ratio lines of all programs, the machine, and the SQLite library
# with its default settings as the programs find them.
#
# Usage: tools/bench.sh [-o FILE] [BENCHMARK ARGUMENTS...]
#   -o FILE   write the report to FILE instead of standard output
#   other arguments go to every program (e.g. --benchmark_filter=append)
# The programs' own output goes to standard error; their full logs are kept
# in build/bench/logs/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=""
args=(--benchmark_color=false)
while [[ $# -gt 0 ]]; do
  case "$1" in
    -o) out="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

cmake --preset bench >&2
cmake --build --preset bench >&2

logs=build/bench/logs
rm -rf "$logs"
mkdir -p "$logs"
mapfile -t programs < <(find build/bench -type f -name '*_bench' -perm -u+x | sort)
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "bench.sh: no *_bench program under build/bench" >&2
  exit 1
fi

declare -A status
load_before=$(cut -d" " -f1-3 /proc/loadavg)
started=$(date +%s)
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "== $name" >&2
  set +e
  "$program" "${args[@]}" 2>&1 | tee "$logs/$name.txt" >&2
  status[$name]=${PIPESTATUS[0]}
  set -e
done
elapsed=$(( $(date +%s) - started ))
load_after=$(cut -d" " -f1-3 /proc/loadavg)

# The SQLite library the programs link, asked for its defaults on a fresh
# database file (the settings every program keeps unless it says otherwise).
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
cat > "$probe_dir/probe.c" <<'EOF'
#include <sqlite3.h>
#include <stdio.h>
static int show(void* unused, int n, char** values, char** names) {
  (void)unused;
  for (int i = 0; i < n; ++i) printf("%s=%s\n", names[i], values[i] ? values[i] : "NULL");
  return 0;
}
int main(int argc, char** argv) {
  sqlite3* db;
  if (argc < 2 || sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  printf("version=%s\n", sqlite3_libversion());
  const char* pragmas[] = {"journal_mode", "synchronous", "page_size", "cache_size",
                           "mmap_size", "locking_mode", "temp_store", "foreign_keys"};
  for (unsigned i = 0; i < sizeof pragmas / sizeof pragmas[0]; ++i) {
    char sql[64];
    snprintf(sql, sizeof sql, "PRAGMA %s", pragmas[i]);
    sqlite3_exec(db, sql, show, 0, 0);
  }
  sqlite3_close(db);
  return 0;
}
EOF
sqlite_info=""
if cc -O0 -o "$probe_dir/probe" "$probe_dir/probe.c" -lsqlite3 2>/dev/null; then
  sqlite_info=$("$probe_dir/probe" "$probe_dir/probe.db" || true)
fi
sqlite_value() { sed -n "s/^$1=//p" <<<"$sqlite_info"; }

report() {
  echo "## Ratios"
  echo
  echo "Real time of this engine over the peer's for the same workload (below 1: the engine is faster)."
  echo
  echo "| program | workload | peer | corvane/peer |"
  echo "|---|---|---|---:|"
  for program in "${programs[@]}"; do
    name=$(basename "$program")
    if [[ ${status[$name]} -ne 0 ]]; then
      echo "| $name | (failed, exit ${status[$name]}) | | |"
      continue
    fi
    # The ratio lines follow the heading line the programs' main prints.
    # A program whose names do not end in the implementation (so that the
    # main prints no ratio) is paired here from its timing lines: a name
    # with "corvane" in some place and one with another word in the same
    # place are the same workload on two implementations.
    awk -v prog="$name" '
      function ns(value, unit) {
        return value * (unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1)
      }
      function key(parts, n, at,    k, i) {
        k = ""
        for (i = 1; i <= n; ++i) k = k (i > 1 ? "/" : "") (i == at ? "*" : parts[i])
        return k
      }
      { gsub(/\033\[[0-9;]*m/, "") }
      $1 == "workload" && $2 == "peer" && $3 == "corvane/peer" { table = 1; next }
      table && NF == 3 { printf "| %s | %s | %s | %s |\n", prog, $1, $2, $3; rows++; next }
      !table && NF >= 6 && $3 ~ /^(ns|us|ms|s)$/ && $5 ~ /^(ns|us|ms|s)$/ {
        timed[++count] = $1
        time[$1] = ns($2, $3)
      }
      END {
        if (rows) exit
        for (t = 1; t <= count; ++t) {
          n = split(timed[t], parts, "/")
          for (i = 1; i <= n; ++i) if (parts[i] == "corvane") engine[key(parts, n, i)] = time[timed[t]]
        }
        for (t = 1; t <= count; ++t) {
          n = split(timed[t], parts, "/")
          for (i = 1; i <= n; ++i) {
            k = key(parts, n, i)
            if (parts[i] == "corvane" || !(k in engine) || time[timed[t]] <= 0) continue
            workload = k
            sub(/\/\*/, "", workload)
            printf "| %s | %s (paired from its timings) | %s | %.2f |\n", prog, workload, parts[i],
                   engine[k] / time[timed[t]]
            rows++
          }
        }
        if (!rows) printf "| %s | (no ratio lines) | | |\n", prog
      }
    ' "$logs/$name.txt"
  done
  echo
  echo "## Machine"
  echo
  echo "- Processors: $(nproc)"
  echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "- RAM: $(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "- Kernel: $(uname -sr)"
  echo "- Temporary folder: ${TMPDIR:-/tmp} on $(df -PT "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $2 }')"
  echo "- Compiler: $(c++ --version | head -1), build type Release (bench preset)"
  echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC'), ${elapsed} s for ${#programs[@]} programs;" \
       "load average (1, 5, 15 min) $load_before before, $load_after after"
  echo
  echo "## SQLite"
  echo
  if [[ -n "$sqlite_info" ]]; then
    echo "- Library: $(sqlite_value version) (the system libsqlite3 the programs link)"
    echo "- Defaults on a fresh database file: journal_mode $(sqlite_value journal_mode)," \
         "synchronous $(sqlite_value synchronous) (0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA)," \
         "page_size $(sqlite_value page_size), cache_size $(sqlite_value cache_size)," \
         "mmap_size $(sqlite_value mmap_size), locking_mode $(sqlite_value locking_mode)," \
         "temp_store $(sqlite_value temp_store)"
  else
    echo "- (the SQLite probe could not be built)"
  fi
}

if [[ -n "$out" ]]; then
  report > "$out"
  echo "bench.sh: report written to $out" >&2
else
  report
fi
