#!/usr/bin/env bash
# Installs what is missing, builds Pylorak twice (optimised, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build() {  # build DIR [cmake options...]
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900

build build-asan -DCMAKE_BUILD_TYPE=Debug -DPYLORAK_SANITIZE=ON -DPYLORAK_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1800 -LE no-sanitizer
