#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing and benchmarking need.
# Idempotent: apt runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libssl-dev
  clang libclang-rt-14-dev
  qt6-base-dev fonts-dejavu-core
  libzip-dev zip unzip
  libreoffice-writer-nogui
  libqpdf-dev libxlsxwriter-dev
  fonts-liberation2 fonts-crosextra-carlito
  libpoppler-cpp-dev poppler-utils qpdf
  libdxflib-dev
  python3 time
  locales
  libcurl4-openssl-dev
  libsodium-dev
  openssl curl
  libhunspell-dev hunspell-it
  libsane-dev libsane1 sane-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
