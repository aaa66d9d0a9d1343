#!/usr/bin/env bash
# setup.sh run   installs what is missing, builds and starts the program
# setup.sh test  installs what is missing, builds and runs the whole test suite
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-run}
bash tools/install-deps.sh

jobs=$(nproc)

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

case "$mode" in
  run)
    build default
    if [ -x build/default/app/shell/arvsuperbonus ]; then
      exec build/default/app/shell/arvsuperbonus "${@:2}"
    fi
    echo "Built the engine libraries; the program itself is not part of this build yet."
    ;;
  test)
    build default
    ctest --preset default -j "$jobs"
    if [ "${ARV_SKIP_SANITIZE:-0}" != 1 ]; then
      build sanitize
      ctest --preset sanitize -j "$jobs"
    fi
    if [ "${ARV_SKIP_FUZZ:-0}" != 1 ]; then
      bash tools/fuzz.sh "${ARV_FUZZ_SECONDS:-5}"
    fi
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
