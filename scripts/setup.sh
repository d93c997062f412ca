#!/usr/bin/env bash
# Installs everything Pylorak needs to build, run and test, by package name.
# Idempotent: packages already present are left alone. Needs root (apt-get).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

debian_packages=(
  g++ cmake ninja-build pkg-config
  libzip-dev  # the export's zip archive
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mdbtools sqlite3 time xvfb xauth imagemagick librsvg2-bin
  clang libclang-rt-14-dev valgrind
  dpkg-dev file desktop-file-utils  # the Debian package: its dependencies, the desktop entry check
  g++-mingw-w64-x86-64 wine wine64  # the Windows cross build and its tests
)
# Node.js and npm: Debian's, unless the machine already has a node and npm of its own.
command -v npm >/dev/null 2>&1 || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root:  sudo $0" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# mdb-reader (an independent Jet reader) for the tests' outside checks.
if [ ! -f "$here/tests/outside/node_modules/mdb-reader/package.json" ]; then
  (cd "$here/tests/outside" && npm install --no-audit --no-fund --loglevel=error)
fi
