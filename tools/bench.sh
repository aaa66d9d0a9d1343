#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark program (every executable
# named *_bench under build/bench) and writes a Markdown report: per
# workload its rows, the engine's and the peer's real time, their ratio,
# the ratio of an earlier build beside it, and the peak memory of each
# side; then the micro-benchmarks (timed without a peer), the machine and
# the SQLite library with its default settings.
#
# Every workload and side runs in a process of its own, so that the peak
# resident set (as /usr/bin/time reports it) is that side's alone.
#
# Usage: tools/bench.sh [-o FILE] [-b DIR | -k REPORT] [BENCHMARK ARGUMENTS...]
#   -o FILE   write the report to FILE instead of standard output
#             (tools/bench.sh -o bench/RESULTS.md rewrites the results)
#   -b DIR    the same programs built from an earlier revision (for
#             instance build/bench/bench of another checkout): their
#             ratios fill the "before" column
#   -k REPORT keep the "before" column of an earlier report (for instance
#             bench/RESULTS.md itself) instead of running earlier programs
#   other arguments go to every program (e.g. --benchmark_min_time=...)
# The programs' own output goes to standard error; their logs and JSON
# results are kept in build/bench/logs/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=""
before_dir=""
kept_report=""
args=(--benchmark_color=false)
while [[ $# -gt 0 ]]; do
  case "$1" in
    -o) out="$2"; shift 2 ;;
    -b) before_dir="$(cd "$2" && pwd)"; shift 2 ;;
    -k) kept_report="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

cmake --preset bench >&2
cmake --build --preset bench >&2

# Programs whose peer does not do the same unit of work: timed, no ratio.
micro_programs=" btree_bench buffer_cache_bench expression_bench lock_bench "

logs=build/bench/logs
rm -rf "$logs"
mkdir -p "$logs/after" "$logs/before"
mapfile -t programs < <(find build/bench -type f -name '*_bench' -perm -u+x | sort)
if [[ -n "$before_dir" && -n "$kept_report" ]]; then
  echo "bench.sh: -b and -k both fill the before column: give one" >&2
  exit 2
fi
if [[ -n "$kept_report" && ! -f "$kept_report" ]]; then
  echo "bench.sh: no report $kept_report" >&2
  exit 2
fi
# Read before the report may be rewritten in its place.
kept_before=""
if [[ -n "$kept_report" ]]; then
  kept_before=$(sed -n '/^| program | workload/,/^$/p' "$kept_report")
fi
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "bench.sh: no *_bench program under build/bench" >&2
  exit 1
fi

# Runs every benchmark of a program alone: program, log folder.
run_each() {
  local program=$1 folder=$2 name n=0
  local base
  base=$(basename "$program")
  mapfile -t names < <("$program" --benchmark_list_tests 2>/dev/null | grep -E '^[^ ]+/[^ ]+$')
  for name in "${names[@]}"; do
    n=$((n + 1))
    local stem="$folder/$base.$n"
    local pattern
    pattern="^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
    echo "== $base: $name" >&2
    /usr/bin/time -f "%M" -o "$stem.rss" "$program" "${args[@]}" --benchmark_filter="$pattern" \
      --benchmark_out="$stem.json" --benchmark_out_format=json >"$stem.txt" 2>&1 || true
    cat "$stem.txt" >&2
  done
}

load_before=$(cut -d" " -f1-3 /proc/loadavg)
started=$(date +%s)
for program in "${programs[@]}"; do
  run_each "$program" "$logs/after"
  base=$(basename "$program")
  if [[ -n "$before_dir" && -x "$before_dir/$base" && "$micro_programs" != *" $base "* ]]; then
    run_each "$before_dir/$base" "$logs/before"
  fi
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

# The tables, from the JSON results and peak sizes of both log folders.
tables() {
  KEPT_BEFORE="$kept_before" python3 - "$logs/after" "$logs/before" "$micro_programs" <<'EOF'
import glob, json, os, re, sys

after_dir, before_dir, micro = sys.argv[1], sys.argv[2], sys.argv[3].split()
kept = os.environ.get("KEPT_BEFORE", "")
UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
SIDES = {"corvane", "sqlite", "sqlite3cli", "openssl", "zipcli"}

def load(folder):
    """program -> workload -> side -> (ms, rows, peak KiB)"""
    out = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        program = os.path.basename(path).split(".")[0]
        stem = path[:-5]
        try:
            data = json.load(open(path))
        except (OSError, ValueError):
            continue
        try:
            peak = int(open(stem + ".rss").read().split()[-1])
        except (OSError, ValueError, IndexError):
            peak = 0
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            parts = [p for p in b["name"].split("/")
                     if not p.startswith(("iterations:", "real_time", "min_time:"))]
            if len(parts) < 2:
                continue
            # The implementation is the part that names one; the rest is the workload.
            at = next((i for i, p in enumerate(parts) if p in SIDES), 1)
            side = parts[at]
            workload = "/".join(parts[:at] + parts[at + 1:])
            ms = b["real_time"] * UNIT.get(b.get("time_unit", "ns"), 1e-6)
            rows = b.get("rows")
            out.setdefault(program, {}).setdefault(workload, {})[side] = (ms, rows, peak)
    return out

def ratios(results):
    r = {}
    for program, workloads in results.items():
        for workload, sides in workloads.items():
            if "corvane" not in sides:
                continue
            for side, (ms, _, _) in sides.items():
                if side != "corvane" and ms > 0:
                    r[(program, workload, side)] = sides["corvane"][0] / ms
    return r

def fmt_ms(ms):
    return f"{ms:,.3f}" if ms < 10 else f"{ms:,.1f}" if ms < 1000 else f"{ms:,.0f}"

def fmt_rows(rows):
    return "" if rows is None else f"{int(rows):,}"

def kept_ratios(table):
    """(program, workload, peer) -> the before column of an earlier report's table"""
    r = {}
    for line in table.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 8 or cells[0] in ("program", "") or cells[0].startswith("---"):
            continue
        try:
            r[(cells[0], cells[1], cells[4])] = float(cells[7].replace(",", ""))
        except ValueError:
            pass
    return r

after = load(after_dir)
before = kept_ratios(kept) if kept else ratios(load(before_dir))
print("## Ratios")
print()
print("Real time of this engine over the peer's for the same workload (below 1: the engine is")
print("faster), each side measured in a process of its own; " + (
    "\"before\" is the before column of the earlier report given with -k (kept as it was)."
    if kept else
    "\"before\" is the ratio of the earlier\nbuild given with -b, run in the same session."))
print("Peak: the largest resident set of that side's process, setup included.")
print()
print("| program | workload | rows | corvane ms | peer | peer ms | corvane/peer | before | corvane peak MiB | peer peak MiB |")
print("|---|---|---:|---:|---|---:|---:|---:|---:|---:|")
for program in sorted(after):
    if program in micro:
        continue
    for workload in sorted(after[program]):
        sides = after[program][workload]
        if "corvane" not in sides:
            continue
        ms, rows, peak = sides["corvane"]
        for side in sorted(s for s in sides if s != "corvane"):
            pms, prows, ppeak = sides[side]
            ratio = f"{ms / pms:.2f}" if pms > 0 else ""
            old = before.get((program, workload, side))
            print(f"| {program} | {workload} | {fmt_rows(rows if rows is not None else prows)} | {fmt_ms(ms)} | "
                  f"{side} | {fmt_ms(pms)} | {ratio} | {'' if old is None else f'{old:.2f}'} | "
                  f"{peak / 1024:.1f} | {ppeak / 1024:.1f} |")
print()
print("## Micro-benchmarks")
print()
print("Units of work that the peer does differently (a lock call, a cache fetch, one expression,")
print("a B-tree step): their times, without a ratio.")
print()
print("| program | benchmark | real ms | peak MiB |")
print("|---|---|---:|---:|")
for program in sorted(after):
    if program not in micro:
        continue
    for workload in sorted(after[program]):
        for side, (ms, _, peak) in sorted(after[program][workload].items()):
            print(f"| {program} | {workload}/{side} | {fmt_ms(ms)} | {peak / 1024:.1f} |")
EOF
}

# The notes written by hand below the generated sections: everything from
# the heading "## SQLite settings per program" on, kept when FILE is
# rewritten.
kept_notes=""
if [[ -n "$out" && -f "$out" ]]; then
  kept_notes=$(sed -n '/^## SQLite settings per program/,$p' "$out")
fi

report() {
  echo "# Benchmark results"
  echo
  echo "The latest run of every engine benchmark against its peer (SQLite, OpenSSL for the"
  echo "crypto routines, the zip tools for the dossier packer), made with \`tools/bench.sh -o bench/RESULTS.md -b <earlier build>\`: it"
  echo "builds the \`bench\` preset, runs every workload of every \`*_bench\` program under"
  echo "\`build/bench\` once per side in a process of its own, and writes the sections up to"
  echo "\"SQLite settings per program\"; the rest is written by hand and kept when the file is"
  echo "rewritten."
  echo
  tables
  echo
  echo "## Machine"
  echo
  echo "- Processors: $(nproc)"
  echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "- RAM: $(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "- Kernel: $(uname -sr)"
  echo "- Temporary folder: ${TMPDIR:-/tmp} on $(df -PT "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $2 }')"
  echo "- Compiler: $(c++ --version | head -1), build type Release (bench preset)"
  echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC'), ${elapsed} s;" \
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
    echo "- Each program's header comment states the settings it changes and whether the engine"
    echo "  side forces its files to the disk: sql_bench runs SQLite with synchronous OFF (the"
    echo "  engine commits without a flush), directory_bench sets them per workload, the others"
    echo "  keep the defaults with an engine side that flushes."
  else
    echo "- (the SQLite probe could not be built)"
  fi
  if [[ -n "$kept_notes" ]]; then
    echo
    printf '%s\n' "$kept_notes"
  fi
}

if [[ -n "$out" ]]; then
  report > "$out"
  echo "bench.sh: report written to $out" >&2
else
  report
fi
