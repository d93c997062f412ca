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

# The engine's reader under libFuzzer for a minute (seeded with the Access-made fixtures and the
# files the engine writes), when clang's libFuzzer is installed; a crash fails the script.
fuzz_probe="$(mktemp -d)"
if command -v clang++ >/dev/null 2>&1 &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     clang++ -fsanitize=fuzzer -x c++ - -o "$fuzz_probe/probe" >/dev/null 2>&1; then
  rm -rf "$fuzz_probe"
  FUZZ_CLI="$here/build/src/cli/pylorak-cli" FUZZ_BUILD_JOBS="$jobs" bash scripts/fuzz.sh 60
else
  rm -rf "$fuzz_probe"
  echo "test.sh: clang's libFuzzer is not installed; the fuzz run is left out" >&2
fi
