#!/usr/bin/env bash
# setup.sh run   installs what is missing, builds what the program needs (no tests), runs the program's
#                install step when its settings are missing, and starts it
# setup.sh test  installs what is missing, builds and runs the whole test suite: the plain suite, the
#                sanitize suite and every fuzz target; every step runs, the failed ones are named at
#                the end and the exit status is 1 when any failed
#
# ARV_JOBS sets the build and test job count (default: the processor count); ARV_SKIP_SANITIZE=1 and
# ARV_SKIP_FUZZ=1 leave those steps out (said so in the summary); ARV_FUZZ_SECONDS is the time per
# fuzz target (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-run}
jobs=${ARV_JOBS:-$(nproc)}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# Steps of the test mode: step <name> <command>... runs the command, whatever the earlier steps gave,
# and records the outcome; a step that depends on a failed one is recorded as not run, with the reason.
results=()
failed=0

step() {
  local name=$1
  shift
  echo
  echo "==== $name"
  local status=0
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    results+=("passed   $name")
    return 0
  fi
  results+=("FAILED   $name (exit status $status)")
  failed=1
  return 1
}

not_run() {
  results+=("FAILED   $1 (not run: $2)")
  failed=1
  echo
  echo "==== $1: not run, $2"
}

skipped() {
  results+=("skipped  $1 ($2)")
  echo
  echo "==== $1: skipped, $2"
}

summary() {
  echo
  echo "==== setup.sh test: summary"
  printf '  %s\n' "${results[@]}"
  if [ "$failed" -ne 0 ]; then
    echo "setup.sh test: FAILED"
  else
    echo "setup.sh test: all steps passed"
  fi
}

# A build followed by its suite; the suite runs only when its build passed.
build_and_test() {
  local preset=$1
  if step "$preset build" build "$preset"; then
    step "$preset suite" ctest --preset "$preset" -j "$jobs" || true
  else
    not_run "$preset suite" "the $preset build failed"
  fi
}

case "$mode" in
  run)
    bash tools/install-deps.sh
    build program
    if [ -x build/program/app/shell/arvsuperbonus ]; then
      # First start on this machine: write the settings and fill the system folder.
      config=${ARV_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/arvsuperbonus}
      if [ ! -f "$config/system.ini" ]; then
        build/program/app/shell/arvsuperbonus --install
      fi
      exec build/program/app/shell/arvsuperbonus "${@:2}"
    fi
    echo "Nothing can be started yet: the program arvsuperbonus is not built here; only the engine libraries are."
    ;;
  test)
    step "install dependencies" bash tools/install-deps.sh || true
    build_and_test default
    if [ "${ARV_SKIP_SANITIZE:-0}" = 1 ]; then
      skipped "sanitize build" "ARV_SKIP_SANITIZE=1"
      skipped "sanitize suite" "ARV_SKIP_SANITIZE=1"
    else
      build_and_test sanitize
    fi
    if [ "${ARV_SKIP_FUZZ:-0}" = 1 ]; then
      skipped "fuzz targets" "ARV_SKIP_FUZZ=1"
    else
      step "fuzz targets" env ARV_JOBS="$jobs" bash tools/fuzz.sh "${ARV_FUZZ_SECONDS:-5}" || true
    fi
    summary
    exit "$failed"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
