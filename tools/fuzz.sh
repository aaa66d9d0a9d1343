#!/usr/bin/env bash
# Builds the fuzz preset and runs every target for a few seconds on its seed corpus. Every target
# runs; the failed ones are named at the end and the exit status is 1 when any failed (or when
# there is no target at all). A crashing input is kept under build/fuzz/artifacts/.
# usage: tools/fuzz.sh [seconds-per-target]      (ARV_JOBS sets the build job count)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
bash tools/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${ARV_JOBS:-$(nproc)}"
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
ran=0
failed=()
for exe in build/fuzz/fuzz/*_fuzz; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe" _fuzz)
  work=$(mktemp -d)
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name (${seconds}s)"
  ran=$((ran + 1))
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" >"$work.log" 2>&1; then
    tail -40 "$work.log"
    failed+=("$name")
  else
    grep -E 'stat::number_of_executed_units|Done' "$work.log" | tail -2
  fi
  rm -rf "$work" "$work.log"
done
if [ "$ran" -eq 0 ]; then
  echo "fuzz: no target was built under build/fuzz/fuzz" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of $ran targets failed: ${failed[*]} (inputs kept in $artifacts/)"
  exit 1
fi
echo "fuzz: all $ran targets ran without a finding"
